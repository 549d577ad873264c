#include "plugin/CommandInterface.h"

#include <string>

#include "geometry/ManipulationModes.h"
#include "geometry/Optimizer.h"
#include "io/MoleculeFile.h"
#include "io/MoleculeImport.h"
#include "io/MoleculeXml.h"
#include "io/MolfileDialog.h"
#include "io/MolfileExport.h"
#include "model/AddAtomCommand.h"
#include "model/AtomCoords.h"
#include "model/Charges.h"
#include "model/Deletion.h"
#include "model/DeletionPermissions.h"
#include "model/EditModes.h"
#include "model/EditSettings.h"
#include "model/ElementChange.h"
#include "model/FitFlags.h"
#include "model/Highlights.h"
#include "model/LabelBits.h"
#include "model/LinkOrder.h"
#include "model/MoleculeScene.h"
#include "model/Selection.h"
#include "model/ViewStyles.h"
#include "plugin/BuilderCommands.h"
#include "plugin/CommandArguments.h"
#include "io/FileDialogs.h"
#include "model/HostNotifications.h"
#include "plugin/HistoryCommands.h"
#include "plugin/PluginObject.h"
#include "plugin/ProcessLock.h"
#include "plugin/UnlockedDialog.h"
#include "render/CloudMeshes.h"
#include "geometry/SceneTransform.h"
#include "render/ViewStyle.h"
#include "vireo/CComString.h"

namespace {

struct CommandContext {
    PluginObject& plugin;
    MoleculeScene& scene;
    const CComString& argument;
    const CComString& rawArgument;  // as the host sent it, for "setsmiles"

    const char* arg() const { return argument.c_str(); }
    EditSettings& settings() { return plugin.tracker.settings; }
};

using Action = void (*)(CommandContext&);

struct Command {
    const char* name;
    bool silent;
    Action action;  // null: accepted, does nothing
};

IDirect3DDevice8* hostDevice() {
    irenderer* renderer = get_irenderer();
    return renderer ? renderer->get_device() : nullptr;
}

void setLabelFlag(CommandContext& c, int bit, bool on) {
    if (on) {
        c.scene.labelFlags |= bit;
    } else {
        c.scene.labelFlags &= ~bit;
    }
}

void fit(CommandContext& c, int flags) {
    RequestFit(&c.scene, flags);
    c.plugin.drawFrame();
}

// In dispatch order: the first equal name wins.
const Command kCommands[] = {
    {"st_down", false, [](CommandContext& c) {
         const IntPair p = parsePair(c.arg());
         c.plugin.tracker.press(p.a, p.b);
     }},
    {"st_moved", false, [](CommandContext& c) {
         const IntPair p = parsePair(c.arg());
         c.plugin.tracker.move(p.a, p.b);
         if (!c.plugin.frozen) turnLinkByDrag(&c.scene);
     }},
    {"rotate", false, [](CommandContext& c) { applyRotation(&c.scene, parseRotation(c.arg())); }},
    {"checkzeroatoms", false, [](CommandContext& c) {
         if (c.scene.root == nullptr) notifyHost(&c.scene, "onZerosAtoms", nullptr);
     }},
    {"atoms_deleting", false, [](CommandContext& c) {
         const int flag = parseFlag(c.arg());
         if (flag >= 0) atomDeletingAllowed = flag == 1;
     }},
    {"links_deleting", false, [](CommandContext& c) {
         const int flag = parseFlag(c.arg());
         if (flag >= 0) linkDeletingAllowed = flag == 1;
     }},
    {"gettreedata", false, nullptr},
    {"settreedata", false, nullptr},
    {"st_up", false, [](CommandContext& c) {
         // A click (no drag) on nothing in select mode clears the selection.
         if (!c.plugin.tracker.isDragging() && c.scene.editMode == EditMode::Select && c.settings().nothingHovered == 1)
             clearHighlights(&c.scene);
         c.scene.pivot = nullptr;
         c.plugin.tracker.release();
     }},
    {"wireframe", false, [](CommandContext& c) { SetViewStyle(&c.scene, ViewStyle::WireFrame); }},
    {"ballandstics", false, [](CommandContext& c) { SetViewStyle(&c.scene, ViewStyle::BallsAndSticks); }},
    {"fullmodel", false, [](CommandContext& c) { SetViewStyle(&c.scene, ViewStyle::FullModel); }},
    {"showclouds", false, [](CommandContext& c) { SetViewStyle(&c.scene, ViewStyle::Clouds); }},
    {"showcloudsne", false, [](CommandContext& c) { SetViewStyle(&c.scene, ViewStyle::CloudsNoSideLobes); }},
    {"hideclouds", false, [](CommandContext& c) { SetViewStyle(&c.scene, ViewStyle::WireFrame); }},
    {"selectedatom", false, [](CommandContext& c) {
         if (!c.plugin.frozen) editClick(&c.scene, parseNumber(c.arg()), hostDevice());
     }},
    {"getatomkoords", false, [](CommandContext& c) { reportAtomCoords(&c.scene, parseNumber(c.arg())); }},
    {"addatom", true, [](CommandContext& c) {
         const IntPair p = parsePair(c.arg());
         addAtomCommand(&c.scene, p.a, p.b, hostDevice());
     }},
    {"deleteatom", true, [](CommandContext& c) { deleteAtomCommand(&c.scene, parseNumber(c.arg()), hostDevice()); }},
    {"changelink", true, [](CommandContext& c) {
         const IntPair p = parsePair(c.arg());
         changeLinkCommand(&c.scene, p.a, p.b, hostDevice());
         clearHighlights(&c.scene);
     }},
    {"deselect", false, [](CommandContext& c) { deselectLink(&c.scene, hostDevice()); }},
    {"deselectall", false, [](CommandContext& c) { clearHighlights(&c.scene); }},
    {"hittest", false, nullptr},
    {"uselect", false, [](CommandContext& c) {
         changeElement(&c.scene, parseNumber(c.arg()), hostDevice(), nullptr);
     }},
    {"freeze", false, [](CommandContext& c) {
         c.plugin.frozen = 1;
         c.scene.frozen = 1;
     }},
    {"unfreeze", false, [](CommandContext& c) {
         c.plugin.frozen = 0;
         c.scene.frozen = 0;
     }},
    {"rtnmode", false, [](CommandContext& c) { setManipulationMode(&c.scene, ManipulationMode::Rotate); }},
    {"optimize", false, [](CommandContext& c) { optimizeStructure(&c.scene, true); }},
    {"trnmode", false, [](CommandContext& c) { setManipulationMode(&c.scene, ManipulationMode::Move); }},
    {"bondrtn", false, [](CommandContext& c) { setManipulationMode(&c.scene, ManipulationMode::TurnLinks); }},
    {"sclmode", false, [](CommandContext& c) { setManipulationMode(&c.scene, ManipulationMode::Scale); }},
    {"drawnames", false, [](CommandContext& c) { setLabelFlag(c, LabelBit::Names, true); }},
    {"drawcharges", false, [](CommandContext& c) { setLabelFlag(c, LabelBit::Charges, true); }},
    {"drawlength", false, [](CommandContext& c) { setLabelFlag(c, LabelBit::Lengths, true); }},
    {"notdrawnames", false, [](CommandContext& c) { setLabelFlag(c, LabelBit::Names, false); }},
    {"notdrawcharges", false, [](CommandContext& c) { setLabelFlag(c, LabelBit::Charges, false); }},
    {"notdrawlength", false, [](CommandContext& c) { setLabelFlag(c, LabelBit::Lengths, false); }},
    {"addatomsmode", false, [](CommandContext& c) { c.scene.editMode = EditMode::Add; }},
    {"selatomsmode", false, [](CommandContext& c) { c.scene.editMode = EditMode::Select; }},
    {"delatomsmode", false, [](CommandContext& c) { deleteSelectedAtoms(&c.scene, hostDevice()); }},
    {"setsinglelink", false, [](CommandContext& c) { applyPendingLinkOrder(&c.scene, 1, hostDevice()); }},
    {"setdoublelink", false, [](CommandContext& c) { applyPendingLinkOrder(&c.scene, 2, hostDevice()); }},
    {"setnolink", false, [](CommandContext& c) { applyPendingLinkOrder(&c.scene, 0, hostDevice()); }},
    {"settroublink", false, [](CommandContext& c) { applyPendingLinkOrder(&c.scene, 3, hostDevice()); }},
    {"setminuscharge", false, [](CommandContext& c) { setChargeMode(&c.scene, ChargeMode::Minus); }},
    {"setpluscharge", false, [](CommandContext& c) { setChargeMode(&c.scene, ChargeMode::Plus); }},
    {"setnocharge", false, [](CommandContext& c) { c.settings().chargeMode = ChargeMode::None; }},
    {"fit", false, [](CommandContext& c) { fit(c, FitFlag::Fit); }},
    {"fitnow", false, [](CommandContext& c) { fit(c, FitFlag::FitNow); }},
    {"needfilename", false, nullptr},
    {"savevrml", false, nullptr},
    {"saveimage", false, nullptr},
    {"savelib", false, [](CommandContext& c) {
         std::string path;
         if (askUnlocked(c.plugin, askSavePath, path)) saveMolecule(&c.scene, path.c_str());
     }},
    {"loadxml", false, [](CommandContext& c) {
         loadMoleculeXml(&c.scene, c.arg());
         clearHighlights(&c.scene);
     }},
    {"setxml", false, [](CommandContext& c) {
         readMoleculeXml(&c.scene, c.arg());
         clearHighlights(&c.scene);
     }},
    {"crossclouds", false, [](CommandContext& c) { SetCrossClouds(&c.scene, 1); }},
    {"nocrossclouds", false, [](CommandContext& c) { SetCrossClouds(&c.scene, 0); }},
    {"loadlib", false, [](CommandContext& c) {
         std::string path;
         if (askUnlocked(c.plugin, askOpenPath, path))
             recordEdit(c.plugin, [&] { loadMolecule(&c.scene, path.c_str()); });
     }},
    {"savemol", false, [](CommandContext& c) {
         std::string path;
         if (askUnlocked(c.plugin, askMolfilePath, path)) exportMolfile(&c.scene, path.c_str());
     }},
    {"showeffects", false, [](CommandContext& c) { SetViewStyle(&c.scene, ViewStyle::Effects); }},
    {"cycle3", false, [](CommandContext& c) { c.settings().ringSize = 3; }},
    {"cycle4", false, [](CommandContext& c) { c.settings().ringSize = 4; }},
    {"cycle5", false, [](CommandContext& c) { c.settings().ringSize = 5; }},
    {"cycle6", false, [](CommandContext& c) { c.settings().ringSize = 6; }},
    {"nocycle", false, [](CommandContext& c) { c.settings().ringSize = 0; }},
    {"setsmiles", false, [](CommandContext& c) {
         // SMILES tells aromatic from aliphatic atoms by case: the text as the host sent it.
         importSmiles(&c.scene, c.rawArgument.c_str());
         clearHighlights(&c.scene);
     }},
    {"loadmol", false, [](CommandContext& c) {
         std::string path;
         if (!askMolfileOpenPath(path)) return;
         recordEdit(c.plugin, [&] { importMolfile(&c.scene, path.c_str()); });
         clearHighlights(&c.scene);
     }},
    {"undo", false, [](CommandContext& c) { undoCommand(c.plugin, hostDevice()); }},
    {"redo", false, [](CommandContext& c) { redoCommand(c.plugin, hostDevice()); }},
    {"gethistory", false, [](CommandContext& c) { historyCommand(c.plugin); }},
    {"addhydrogens", false, [](CommandContext& c) { addHydrogensCommand(c.plugin, c.argument.str(), hostDevice()); }},
    {"removehydrogens", false,
     [](CommandContext& c) { removeHydrogensCommand(c.plugin, c.argument.str(), hostDevice()); }},
    {"autohydrogens", false, [](CommandContext& c) { autoHydrogensCommand(c.plugin, c.argument.str()); }},
    {"newlinkorder", false, [](CommandContext& c) { newLinkOrderCommand(c.plugin, c.argument.str()); }},
    {"measure", false, [](CommandContext& c) { measureCommand(c.plugin, c.argument.str()); }},
    {"getsmiles", false, [](CommandContext& c) { smilesCommand(c.plugin, c.argument.str()); }},
    {"autofit", false, [](CommandContext& c) { autoFitCommand(c.plugin, c.argument.str()); }},
    {"lengthunit", false, [](CommandContext& c) { lengthUnitCommand(c.plugin, c.argument.str()); }},
    {"getcharges", false, [](CommandContext& c) { chargesCommand(c.plugin, c.argument.str()); }},
    {"chargelabels", false, [](CommandContext& c) { chargeLabelsCommand(c.plugin, c.argument.str()); }},
};

}  // namespace

std::int32_t runCommand(PluginObject& plugin, const CommandRecord* record) {
    // Every command takes the lock, from before it looks at the scene: a host may draw or
    // tear the object down on another thread.
    ProcessLockGuard lock;
    if (plugin.scene == nullptr || record == nullptr || record->name == nullptr) return 0;
    CComString name(record->name);
    CComString argument(record->argument ? record->argument : u"");
    const CComString rawArgument = argument;
    name.MakeLower();
    argument.MakeLower();
    for (const Command& command : kCommands) {
        if (name.Compare(command.name) != 0) continue;
        CommandContext context{plugin, *plugin.scene, argument, rawArgument};
        if (command.action == nullptr) return 0;
        if (command.silent) {
            EventGateOff silence;
            HistoryRecorder record(plugin, command.name);
            AutoHydrogenScope hydrogens(plugin, command.name);
            command.action(context);
        } else {
            HistoryRecorder record(plugin, command.name);
            AutoHydrogenScope hydrogens(plugin, command.name);
            command.action(context);
        }
        return 0;
    }
    return 0;
}
