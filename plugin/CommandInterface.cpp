/*
 * Maps a text command from the host to an action on one plugin object and its scene. runCommand
 * takes the lock, lowers name and argument, and walks kCommands until a name is equal. It then
 * runs that row's action on a CommandContext, inside the history and hydrogen scopes that the
 * row's role selects. The actions parse their own argument and mostly hand over to the edit,
 * geometry, render and io code. Results reach the host as events, because the return value is 0 in
 * all cases. The two functions at the end expose the table's names and roles by index.
 */
#include "plugin/CommandInterface.h"

#include <iterator>
#include <string>

#include "edit/AddAtomCommand.h"
#include "edit/Charges.h"
#include "edit/Deletion.h"
#include "edit/DeletionPermissions.h"
#include "edit/EditModes.h"
#include "edit/ElementChange.h"
#include "edit/LinkOrder.h"
#include "edit/Selection.h"
#include "geometry/ClashRelief.h"
#include "geometry/ManipulationModes.h"
#include "geometry/Optimizer.h"
#include "geometry/SceneTransform.h"
#include "io/FileDialogs.h"
#include "io/MoleculeFile.h"
#include "io/MoleculeImport.h"
#include "io/MoleculeXml.h"
#include "io/MolfileDialog.h"
#include "io/MolfileExport.h"
#include "model/AtomCoords.h"
#include "model/EditSettings.h"
#include "model/FitFlags.h"
#include "model/Highlights.h"
#include "model/HostNotifications.h"
#include "model/LabelBits.h"
#include "model/MoleculeScene.h"
#include "model/ViewStyles.h"
#include "plugin/BuilderCommands.h"
#include "plugin/CommandArguments.h"
#include "plugin/HistoryCommands.h"
#include "plugin/PluginObject.h"
#include "plugin/ProcessLock.h"
#include "plugin/UnlockedDialog.h"
#include "render/CloudMeshes.h"
#include "render/ViewStyle.h"
#include "vireo/CComString.h"

namespace {

// Built on the stack for one command and made of references into runCommand's locals and the
// plugin, so an action must not keep it or a pointer from arg() beyond its own call.
struct CommandContext {
    PluginObject& plugin;
    MoleculeScene& scene;
    // The lower-cased copy: "TRUE" arrives as "true", which is why parseFlag and the comparisons
    // below need only one spelling.
    const CComString& argument;
    const CComString& rawArgument;  // as the host sent it, for "setsmiles"

    const char* arg() const { return argument.c_str(); }
    // The edit settings belong to the pointer tracker, not to the scene, so a mode set by a
    // command is the one the tracker holds during the next press or move.
    EditSettings& settings() { return plugin.tracker.settings; }
};

using Action = void (*)(CommandContext&);

// One row of the dispatch table. A new command needs only a new row, but its role has to be right:
// it decides whether the change can be undone.
struct Command {
    // Must be lower case, since the incoming name is lowered before an exact comparison; a capital
    // here would make the row unreachable.
    const char* name;
    // When true, the event gate is off for the action and for the closing of its history step, so
    // "onHistory" is held back as well.
    bool silent;
    HistoryRole history;
    Action action;  // null: accepted, does nothing
};

// "1" or "0" and nothing else: the setting is the host's, a typo must not flip it.
void setDragDrafts(CommandContext& c) {
    const CComString& value = c.argument;
    // The whole text has to match: "01", "true" or an empty argument falls through to the refusal
    // and leaves dragDrafts as it was.
    if (value.Compare("1") == 0 || value.Compare("0") == 0) {
        c.scene.dragDrafts = value.Compare("1") == 0 ? 1 : 0;
        return;
    }
    notifyHost(&c.scene, "onRefused", "ss", "dragdraft", "takes 0 or 1");
}

// bit is a mask, not a bit position. Only that label kind changes: with labelFlags 5 and bit 4,
// off gives 1 and on gives 5 again.
void setLabelFlag(CommandContext& c, int bit, bool on) {
    if (on) {
        c.scene.labelFlags |= bit;
    } else {
        c.scene.labelFlags &= ~bit;
    }
}

// The request comes before the frame, so the drawing done within this same command already finds
// it.
void fit(CommandContext& c, int flags) {
    RequestFit(&c.scene, flags);
    c.plugin.drawFrame();
}

// In dispatch order: the first equal name wins.
const Command kCommands[] = {
    {"st_down", false, HistoryRole::None, [](CommandContext& c) {
         // "3:5" presses at (3, 5). Without a colon the first number is 0, so "5" presses at (0,
         // 5).
         const IntPair p = parsePair(c.arg());
         c.plugin.tracker.press(p.a, p.b);
     }},
    {"st_moved", false, HistoryRole::DragMove, [](CommandContext& c) {
         const IntPair p = parsePair(c.arg());
         // The tracker follows the pointer even while frozen; only the link turn below is held
         // back. The history has already seen this move, because its recorder is built before the
         // action runs.
         c.plugin.tracker.move(p.a, p.b);
         if (!c.plugin.frozen) turnLinkByDrag(&c.scene);
     }},
    {"rotate", false, HistoryRole::None, [](CommandContext& c) { applyRotation(&c.scene, parseRotation(c.arg())); }},
    {"checkzeroatoms", false, HistoryRole::None, [](CommandContext& c) {
         // Answers only for an empty scene. A host that hears nothing has to take that as atoms
         // being present.
         if (c.scene.root == nullptr) notifyHost(&c.scene, "onZerosAtoms", nullptr);
     }},
    {"atoms_deleting", false, HistoryRole::None, [](CommandContext& c) {
         // -1 means the text was neither "true" nor "false", and the permission then keeps its
         // value. The permission is a variable outside plugin and scene, so it is not a setting of
         // one object.
         const int flag = parseFlag(c.arg());
         if (flag >= 0) atomDeletingAllowed = flag == 1;
     }},
    {"links_deleting", false, HistoryRole::None, [](CommandContext& c) {
         const int flag = parseFlag(c.arg());
         if (flag >= 0) linkDeletingAllowed = flag == 1;
     }},
    {"gettreedata", false, HistoryRole::None, nullptr},
    {"settreedata", false, HistoryRole::None, nullptr},
    {"st_up", false, HistoryRole::DragEnd, [](CommandContext& c) {
         // A click (no drag) on nothing in select mode clears the selection.
         if (!c.plugin.tracker.isDragging() && c.scene.editMode == EditMode::Select && c.settings().nothingHovered == 1)
             clearHighlights(&c.scene);
         // Dropped whether the release ended a drag or a click. The click test above has to come
         // before release(), as it asks the tracker about the gesture that is just ending.
         c.scene.pivot = nullptr;
         c.plugin.tracker.release();
     }},
    {"wireframe", false, HistoryRole::None, [](CommandContext& c) { SetViewStyle(&c.scene, ViewStyle::WireFrame); }},
    {"ballandstics", false, HistoryRole::None, [](CommandContext& c) { SetViewStyle(&c.scene, ViewStyle::BallsAndSticks); }},
    {"fullmodel", false, HistoryRole::None, [](CommandContext& c) { SetViewStyle(&c.scene, ViewStyle::FullModel); }},
    {"showclouds", false, HistoryRole::None, [](CommandContext& c) { SetViewStyle(&c.scene, ViewStyle::Clouds); }},
    {"showcloudsne", false, HistoryRole::None, [](CommandContext& c) { SetViewStyle(&c.scene, ViewStyle::CloudsNoSideLobes); }},
    {"hideclouds", false, HistoryRole::None, [](CommandContext& c) { SetViewStyle(&c.scene, ViewStyle::WireFrame); }},
    {"selectedatom", false, HistoryRole::StructureEdit, [](CommandContext& c) {
         // parseNumber truncates toward zero, so "12.7" means 12, and text without digits means 0.
         // While frozen the click is ignored, and the edit step around it finds nothing changed.
         if (!c.plugin.frozen) editClick(&c.scene, parseNumber(c.arg()));
     }},
    {"getatomkoords", false, HistoryRole::None, [](CommandContext& c) { reportAtomCoords(&c.scene, parseNumber(c.arg())); }},
    {"addatom", true, HistoryRole::StructureEdit, [](CommandContext& c) {
         // "7:6" passes 7 and 6 in that order. The row is silent, so a host that wants the new
         // step count asks with "gethistory".
         const IntPair p = parsePair(c.arg());
         addAtomCommand(&c.scene, p.a, p.b);
     }},
    {"deleteatom", true, HistoryRole::StructureEdit, [](CommandContext& c) { deleteAtomCommand(&c.scene, parseNumber(c.arg())); }},
    {"changelink", true, HistoryRole::StructureEdit, [](CommandContext& c) {
         const IntPair p = parsePair(c.arg());
         changeLinkCommand(&c.scene, p.a, p.b);
         // Runs whatever became of the link change, as no result is looked at, and still inside
         // the edit step.
         clearHighlights(&c.scene);
     }},
    {"deselect", false, HistoryRole::None, [](CommandContext& c) { deselectLink(&c.scene); }},
    {"deselectall", false, HistoryRole::None, [](CommandContext& c) { clearHighlights(&c.scene); }},
    {"hittest", false, HistoryRole::None, nullptr},
    {"uselect", false, HistoryRole::StructureEdit, [](CommandContext& c) {
         changeElement(&c.scene, parseNumber(c.arg()), nullptr);
     }},
    {"freeze", false, HistoryRole::None, [](CommandContext& c) {
         // Two flags that must change together: the pointer and click commands here read the
         // plugin's, while code that is handed only the scene can see just the scene's own.
         c.plugin.frozen = 1;
         c.scene.frozen = 1;
     }},
    {"unfreeze", false, HistoryRole::None, [](CommandContext& c) {
         c.plugin.frozen = 0;
         c.scene.frozen = 0;
     }},
    {"rtnmode", false, HistoryRole::None, [](CommandContext& c) { setManipulationMode(&c.scene, ManipulationMode::Rotate); }},
    {"optimize", false, HistoryRole::Edit, [](CommandContext& c) { optimizeStructure(&c.scene, true); }},
    {"trnmode", false, HistoryRole::None, [](CommandContext& c) { setManipulationMode(&c.scene, ManipulationMode::Move); }},
    {"bondrtn", false, HistoryRole::None, [](CommandContext& c) { setManipulationMode(&c.scene, ManipulationMode::TurnLinks); }},
    {"sclmode", false, HistoryRole::None, [](CommandContext& c) { setManipulationMode(&c.scene, ManipulationMode::Scale); }},
    {"drawnames", false, HistoryRole::None, [](CommandContext& c) { setLabelFlag(c, LabelBit::Names, true); }},
    {"drawcharges", false, HistoryRole::None, [](CommandContext& c) { setLabelFlag(c, LabelBit::Charges, true); }},
    {"drawlength", false, HistoryRole::None, [](CommandContext& c) { setLabelFlag(c, LabelBit::Lengths, true); }},
    {"notdrawnames", false, HistoryRole::None, [](CommandContext& c) { setLabelFlag(c, LabelBit::Names, false); }},
    {"notdrawcharges", false, HistoryRole::None, [](CommandContext& c) { setLabelFlag(c, LabelBit::Charges, false); }},
    {"notdrawlength", false, HistoryRole::None, [](CommandContext& c) { setLabelFlag(c, LabelBit::Lengths, false); }},
    {"addatomsmode", false, HistoryRole::None, [](CommandContext& c) { c.scene.editMode = EditMode::Add; }},
    {"selatomsmode", false, HistoryRole::None, [](CommandContext& c) { c.scene.editMode = EditMode::Select; }},
    {"delatomsmode", false, HistoryRole::StructureEdit, [](CommandContext& c) { deleteSelectedAtoms(&c.scene); }},
    {"setsinglelink", false, HistoryRole::StructureEdit, [](CommandContext& c) { applyPendingLinkOrder(&c.scene, 1); }},
    {"setdoublelink", false, HistoryRole::StructureEdit, [](CommandContext& c) { applyPendingLinkOrder(&c.scene, 2); }},
    {"setnolink", false, HistoryRole::StructureEdit, [](CommandContext& c) { applyPendingLinkOrder(&c.scene, 0); }},
    {"settroublink", false, HistoryRole::StructureEdit, [](CommandContext& c) { applyPendingLinkOrder(&c.scene, 3); }},
    {"setminuscharge", false, HistoryRole::StructureEdit, [](CommandContext& c) { setChargeMode(&c.scene, ChargeMode::Minus); }},
    {"setpluscharge", false, HistoryRole::StructureEdit, [](CommandContext& c) { setChargeMode(&c.scene, ChargeMode::Plus); }},
    {"setnocharge", false, HistoryRole::None, [](CommandContext& c) { c.settings().chargeMode = ChargeMode::None; }},
    {"fit", false, HistoryRole::None, [](CommandContext& c) { fit(c, FitFlag::Fit); }},
    {"fitnow", false, HistoryRole::None, [](CommandContext& c) { fit(c, FitFlag::FitNow); }},
    {"needfilename", false, HistoryRole::None, nullptr},
    {"savevrml", false, HistoryRole::None, nullptr},
    {"saveimage", false, HistoryRole::None, nullptr},
    {"savelib", false, HistoryRole::None, [](CommandContext& c) {
         std::string path;
         // path is used only after a true answer, so a cancelled dialog writes no file. The scene
         // may have changed while the dialog was open, and it is saved as it stands afterwards.
         if (askUnlocked(c.plugin, askSavePath, path)) saveMolecule(&c.scene, path.c_str());
     }},
    {"loadxml", false, HistoryRole::Edit, [](CommandContext& c) {
         loadMoleculeXml(&c.scene, c.arg());
         clearHighlights(&c.scene);
     }},
    {"setxml", false, HistoryRole::Edit, [](CommandContext& c) {
         // The reader gets the lowered text, so tags, attributes and values arrive in lower case
         // however the host wrote them.
         readMoleculeXml(&c.scene, c.arg());
         clearHighlights(&c.scene);
     }},
    {"crossclouds", false, HistoryRole::None, [](CommandContext& c) { SetCrossClouds(&c.scene, 1); }},
    {"nocrossclouds", false, HistoryRole::None, [](CommandContext& c) { SetCrossClouds(&c.scene, 0); }},
    {"loadlib", false, HistoryRole::EditAfterDialog, [](CommandContext& c) {
         std::string path;
         // The step opens only after the dialog is answered. Opened earlier, it would hold the
         // molecule from before the lock was let go and could take in another thread's changes.
         // Cancelling opens no step and leaves an open drag alone.
         if (askUnlocked(c.plugin, askOpenPath, path))
             recordEdit(c.plugin, [&] { loadMolecule(&c.scene, path.c_str()); });
     }},
    {"savemol", false, HistoryRole::None, [](CommandContext& c) {
         std::string path;
         if (askUnlocked(c.plugin, askMolfilePath, path)) exportMolfile(&c.scene, path.c_str());
     }},
    {"showeffects", false, HistoryRole::None, [](CommandContext& c) { SetViewStyle(&c.scene, ViewStyle::Effects); }},
    {"cycle3", false, HistoryRole::None, [](CommandContext& c) { c.settings().ringSize = 3; }},
    {"cycle4", false, HistoryRole::None, [](CommandContext& c) { c.settings().ringSize = 4; }},
    {"cycle5", false, HistoryRole::None, [](CommandContext& c) { c.settings().ringSize = 5; }},
    {"cycle6", false, HistoryRole::None, [](CommandContext& c) { c.settings().ringSize = 6; }},
    {"nocycle", false, HistoryRole::None, [](CommandContext& c) { c.settings().ringSize = 0; }},
    {"setsmiles", false, HistoryRole::Edit, [](CommandContext& c) {
         // SMILES tells aromatic from aliphatic atoms by case: the text as the host sent it.
         importSmiles(&c.scene, c.rawArgument.c_str());
         clearHighlights(&c.scene);
     }},
    {"loadmol", false, HistoryRole::EditAfterDialog, [](CommandContext& c) {
         std::string path;
         if (!askMolfileOpenPath(path)) return;
         // Only the import lies inside the step. The step closes, and "onHistory" goes out if the
         // molecule changed, before the highlights are cleared.
         recordEdit(c.plugin, [&] { importMolfile(&c.scene, path.c_str()); });
         clearHighlights(&c.scene);
     }},
    {"undo", false, HistoryRole::None, [](CommandContext& c) { undoCommand(c.plugin); }},
    {"redo", false, HistoryRole::None, [](CommandContext& c) { redoCommand(c.plugin); }},
    {"gethistory", false, HistoryRole::None, [](CommandContext& c) { historyCommand(c.plugin); }},
    {"addhydrogens", false, HistoryRole::Edit, [](CommandContext& c) { addHydrogensCommand(c.plugin, c.argument.str()); }},
    {"removehydrogens", false, HistoryRole::Edit,
     [](CommandContext& c) { removeHydrogensCommand(c.plugin, c.argument.str()); }},
    {"autohydrogens", false, HistoryRole::None, [](CommandContext& c) { autoHydrogensCommand(c.plugin, c.argument.str()); }},
    {"newlinkorder", false, HistoryRole::None, [](CommandContext& c) { newLinkOrderCommand(c.plugin, c.argument.str()); }},
    {"measure", false, HistoryRole::None, [](CommandContext& c) { measureCommand(c.plugin, c.argument.str()); }},
    {"getsmiles", false, HistoryRole::None, [](CommandContext& c) { smilesCommand(c.plugin, c.argument.str()); }},
    {"autofit", false, HistoryRole::None, [](CommandContext& c) { autoFitCommand(c.plugin, c.argument.str()); }},
    {"lengthunit", false, HistoryRole::None, [](CommandContext& c) { lengthUnitCommand(c.plugin, c.argument.str()); }},
    {"getcharges", false, HistoryRole::None, [](CommandContext& c) { chargesCommand(c.plugin, c.argument.str()); }},
    {"chargelabels", false, HistoryRole::None, [](CommandContext& c) { chargeLabelsCommand(c.plugin, c.argument.str()); }},
    {"dragdraft", false, HistoryRole::None, setDragDrafts},
    {"relieve", false, HistoryRole::Edit, [](CommandContext& c) {
         // An empty scene has nothing to relieve. The edit step is already open here, so a pending
         // drag has been ended even though no new step follows.
         if (!c.scene.root) return;
         relieveClashes(&c.scene);
         clearHighlights(&c.scene);
     }},
    {"linkrings", false, HistoryRole::None, [](CommandContext& c) {
         // Copied into a std::string so that the comparisons below test the text; on the raw
         // pointers they would compare addresses.
         const std::string value = c.arg();
         if (value != "0" && value != "1") {
             // A refused value leaves linkedRings unchanged and the host is told why, as
             // "dragdraft" does.
             notifyHost(&c.scene, "onRefused", "ss", "linkrings", "the argument must be 0 or 1");
             return;
         }
         c.settings().linkedRings = value == "1" ? 1 : 0;
     }},
};

}  // namespace

std::int32_t runCommand(PluginObject& plugin, const CommandRecord* record) {
    // Every command takes the lock, from before it looks at the scene: a host may draw or
    // tear the object down on another thread.
    ProcessLockGuard lock;
    // Tested under the lock, since another thread may be tearing the scene down. A missing
    // argument is no error: it becomes empty text, which parsePair reads as 0 and 0.
    if (plugin.scene == nullptr || record == nullptr || record->name == nullptr) return 0;
    CComString name(record->name);
    CComString argument(record->argument ? record->argument : u"");
    // Has to be copied before MakeLower, which changes argument in place; afterwards the host's
    // capitals are lost.
    const CComString rawArgument = argument;
    name.MakeLower();
    argument.MakeLower();
    for (const Command& command : kCommands) {
        // Whole names are compared, so "fit" does not catch "fitnow" and their order does not
        // matter.
        if (name.Compare(command.name) != 0) continue;
        CommandContext context{plugin, *plugin.scene, argument, rawArgument};
        // Leaves before a recorder exists, so an accepted command without an action does not end
        // an open drag or start a step.
        if (command.action == nullptr) return 0;
        if (command.silent) {
            // Declared first so that it is destroyed last: the recorder's destructor may send
            // "onHistory", and the gate must still be off then.
            EventGateOff silence;
            HistoryRecorder record(plugin, command.history);
            // Declared after the recorder and so destroyed before it. Whatever the hydrogen scope
            // does to the molecule on leaving belongs to the same step, and one undo takes back
            // both.
            AutoHydrogenScope hydrogens(plugin, command.history);
            command.action(context);
        } else {
            HistoryRecorder record(plugin, command.history);
            AutoHydrogenScope hydrogens(plugin, command.history);
            command.action(context);
        }
        return 0;
    }
    // An unknown name ends here with the same 0 as a command that ran, so the host cannot tell
    // them apart by the result.
    return 0;
}

const char* commandName(std::size_t index) {
    // The index is unsigned, so one test covers both ends. A caller can list the table by counting
    // up from 0 until it gets null.
    return index < std::size(kCommands) ? kCommands[index].name : nullptr;
}

HistoryRole commandHistoryRole(std::size_t index) {
    // None is also a valid role within the table, so it does not mark the end; commandName does.
    return index < std::size(kCommands) ? kCommands[index].history : HistoryRole::None;
}
