/*
 * Turns the host's text commands into settings, hydrogen edits and answering events. A command
 * splits its argument into words and checks them before it stores a setting or starts an edit;
 * results and refusals both leave through notifyHost. AutoHydrogenScope brackets an edit: its
 * constructor records the links and raises the scene's loading flag, and its destructor fills up
 * the atoms whose links changed, restores the flag and runs one optimiser pass for the whole step.
 */
#include "plugin/BuilderCommands.h"

#include <array>
#include <charconv>
#include <utility>
#include <vector>

#include "geometry/Optimizer.h"
#include "geometry/WorldUpdate.h"
#include "io/ExportedMolecule.h"
#include "io/Measurement.h"
#include "io/SmilesWriter.h"
#include "model/EditSettings.h"
#include "model/HostNotifications.h"
#include "model/LabelBits.h"
#include "model/LengthUnits.h"
#include "model/MoleculeBound.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "plugin/PluginObject.h"

namespace {

// The reason is often a temporary that ends with the calling statement, so a receiver that wants
// the text later has to copy it.
void refuse(PluginObject& plugin, const char* command, const std::string& reason) {
    notifyHost(plugin.scene, "onRefused", "ss", command, reason.c_str());
}

// Splits at blanks and tabs, and runs of them make no empty words: " 3\t 5 " gives "3" and "5". An
// empty or blank text gives an empty list, which the callers read as "no argument".
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        const std::size_t end = text.find_first_of(" \t", start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        at = end == std::string::npos ? text.size() : end;
    }
    return out;
}

// A whole word of decimal digits with an optional minus; nothing else.
bool wholeNumber(const std::string& word, int& value) {
    const char* end = word.data() + word.size();
    // from_chars stops at the first character it can't use, so "12x" parses as 12 but leaves stop
    // short of end and is refused. An empty word and a number too large for int come back as
    // errors.
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    return error == std::errc() && stop == end;
}

// One 0|1 setting; false after the refusal.
bool readSwitch(PluginObject& plugin, const char* command, const std::string& argument, std::uint8_t& value) {
    const std::vector<std::string> w = words(argument);
    if (w.size() != 1 || (w[0] != "0" && w[0] != "1")) {
        refuse(plugin, command, "the value must be 0 or 1");
        return false;
    }
    value = w[0] == "1" ? 1 : 0;
    return true;
}

bool takesNothing(PluginObject& plugin, const char* command, const std::string& argument) {
    if (words(argument).empty()) return true;
    refuse(plugin, command, "it takes no argument");
    return false;
}

// The atom an optional index names; null for every atom. False after the refusal.
bool readAtom(PluginObject& plugin, const char* command, const std::string& argument, AtomNode*& atom) {
    atom = nullptr;
    MoleculeScene* scene = plugin.scene;
    const std::vector<std::string> w = words(argument);
    // These two checks come before the argument is looked at, so a frozen or empty scene refuses
    // the command even when it names no atom.
    if (plugin.frozen) {
        refuse(plugin, command, "the scene is frozen");
        return false;
    }
    if (!scene->root) {
        refuse(plugin, command, "the molecule is empty");
        return false;
    }
    if (w.empty()) return true;
    int index = 0;
    if (w.size() > 1) {
        refuse(plugin, command, "give one atom index or none");
        return false;
    }
    if (!wholeNumber(w[0], index)) {
        refuse(plugin, command, "\"" + w[0] + "\" is not an atom index");
        return false;
    }
    ExportedMolecule molecule;
    exportMolecule(scene, molecule, false);
    // nodeAtoms holds positions counted from one, with 0 for a node that has no atom. If
    // nodeAtoms[4] is 3, index 4 names atoms[2]; the test for 0 keeps the subtraction below from
    // reaching atoms[-1].
    if (index < 0 || index >= static_cast<int>(molecule.nodeAtoms.size()) || molecule.nodeAtoms[index] == 0) {
        refuse(plugin, command, "atom " + std::to_string(index) + " does not exist");
        return false;
    }
    atom = const_cast<AtomNode*>(molecule.atoms[molecule.nodeAtoms[index] - 1].node);
    return true;
}

// The sink reads a va_list by the format: every slot is passed, the format says how many
// are read. One value for the net charge and one per node at most.
constexpr std::size_t ChargeSlots = MaxMoleculeNodes + 1;

// Expands the array into ChargeSlots separate int arguments, since the length of an argument list
// is fixed at compile time while the number of nodes isn't. With the format "iii" the receiver
// reads values[0] to values[2] and ignores the rest.
template <std::size_t... I>
void sendCharges(MoleculeScene* scene, const std::string& format, const std::array<int, ChargeSlots>& values,
                 std::index_sequence<I...>) {
    notifyHost(scene, "onCharges", format.c_str(), values[I]...);
}

}  // namespace

void addHydrogensCommand(PluginObject& plugin, const std::string& argument) {
    AtomNode* atom = nullptr;
    if (readAtom(plugin, "addhydrogens", argument, atom)) addHydrogens(plugin.scene, atom);
}

void removeHydrogensCommand(PluginObject& plugin, const std::string& argument) {
    AtomNode* atom = nullptr;
    if (readAtom(plugin, "removehydrogens", argument, atom)) removeHydrogens(plugin.scene, atom);
}

// Stores the setting only and leaves the present molecule alone. AutoHydrogenScope reads it on
// construction, so a change counts from the next scope on.
void autoHydrogensCommand(PluginObject& plugin, const std::string& argument) {
    std::uint8_t value = 0;
    if (readSwitch(plugin, "autohydrogens", argument, value)) plugin.tracker.settings.autoHydrogens = value;
}

void newLinkOrderCommand(PluginObject& plugin, const std::string& argument) {
    const std::vector<std::string> w = words(argument);
    int order = 0;
    if (w.size() != 1 || !wholeNumber(w[0], order) || order < 1 || order > 3) {
        refuse(plugin, "newlinkorder", "the order must be 1, 2 or 3");
        return;
    }
    plugin.tracker.settings.newLinkOrder = order;
}

void measureCommand(PluginObject& plugin, const std::string& argument) {
    std::vector<int> indices;
    for (const std::string& word : words(argument)) {
        int index = 0;
        if (!wholeNumber(word, index)) {
            refuse(plugin, "measure", "\"" + word + "\" is not an atom index");
            return;
        }
        indices.push_back(index);
    }
    double value = 0;
    std::string problem;
    // Must run before the switch below, whose default case reads indices[3]: a count other than
    // two, three or four has to be refused here.
    if (!measureAtoms(plugin.scene, indices, value, problem)) {
        refuse(plugin, "measure", problem);
        return;
    }
    MoleculeScene* scene = plugin.scene;
    switch (indices.size()) {
        // The value comes first and is a double, as the letter f demands; each index after it
        // needs its own i.
        case 2: notifyHost(scene, "onMeasure", "fii", value, indices[0], indices[1]); break;
        case 3: notifyHost(scene, "onMeasure", "fiii", value, indices[0], indices[1], indices[2]); break;
        default:
            notifyHost(scene, "onMeasure", "fiiii", value, indices[0], indices[1], indices[2], indices[3]);
            break;
    }
}

void smilesCommand(PluginObject& plugin, const std::string& argument) {
    if (!takesNothing(plugin, "getsmiles", argument)) return;
    const std::string text = smilesText(plugin.scene);
    notifyHost(plugin.scene, "onSmiles", "s", text.c_str());
}

void chargesCommand(PluginObject& plugin, const std::string& argument) {
    if (!takesNothing(plugin, "getcharges", argument)) return;
    ExportedMolecule molecule;
    exportMolecule(plugin.scene, molecule, false);
    std::array<int, ChargeSlots> values{};
    // Slot 0 is the net charge, summed over the exported atoms; the charge of node i goes to slot
    // i + 1.
    for (const ExportedAtom& atom : molecule.atoms) values[0] += atom.charge;
    const std::vector<int> charges = formalChargesByNode(plugin.scene);
    std::string format = "i";
    // The format grows with each slot filled, so two nodes give "iii": the net charge and two node
    // charges. The second condition keeps i + 1 inside the array.
    for (std::size_t i = 0; i < charges.size() && i + 1 < ChargeSlots; ++i) {
        values[i + 1] = charges[i];
        format += 'i';
    }
    sendCharges(plugin.scene, format, values, std::make_index_sequence<ChargeSlots>());
}

void autoFitCommand(PluginObject& plugin, const std::string& argument) {
    std::uint8_t value = 1;
    if (readSwitch(plugin, "autofit", argument, value)) plugin.scene->autoFit = value;
}

void lengthUnitCommand(PluginObject& plugin, const std::string& argument) {
    // Names are compared byte for byte, so each accepted spelling needs its own row, including
    // both cases of the Angstrom sign. "default" and "nm" are separate settings: the first stores
    // Initial, the second Nanometre.
    static const std::pair<const char*, std::int32_t> kUnits[] = {
        {"default", LengthUnit::Initial},
        {"\xD0\xBD\xD0\xBC", LengthUnit::Initial},      // "нм" as the host's UTF-8
        {"\xD0\xBD\xD0\xBC.", LengthUnit::Initial},
        {"nm", LengthUnit::Nanometre},
        {"pm", LengthUnit::Picometre},
        {"a", LengthUnit::Angstrom},
        {"angstrom", LengthUnit::Angstrom},
        {"\xC3\x85", LengthUnit::Angstrom},              // "Å"
        {"\xC3\xA5", LengthUnit::Angstrom},              // "å"
    };
    const std::vector<std::string> w = words(argument);
    for (const auto& [name, unit] : kUnits) {
        if (w.size() == 1 && w[0] == name) {
            plugin.scene->lengthUnit = unit;
            return;
        }
    }
    refuse(plugin, "lengthunit", "the unit must be default, nm, pm or a");
}

void chargeLabelsCommand(PluginObject& plugin, const std::string& argument) {
    const std::vector<std::string> w = words(argument);
    if (w.size() == 1 && (w[0] == "formal" || w[0] == "delta")) {
        plugin.scene->chargeLabels = w[0] == "formal" ? ChargeLabels::Formal : ChargeLabels::Partial;
        return;
    }
    refuse(plugin, "chargelabels", "the style must be formal or delta");
}

AutoHydrogenScope::AutoHydrogenScope(PluginObject& plugin, HistoryRole role) : plugin_(plugin) {
    // Loads and imports build whole molecules and keep what they read.
    active_ = plugin.tracker.settings.autoHydrogens && role == HistoryRole::StructureEdit && plugin.scene;
    if (!active_) return;
    // The snapshot has to be taken before the edit, because the destructor finds the changed atoms
    // by comparing the scene with it.
    before_.take(plugin.scene);
    // The edit, the hydrogens it takes away and those it adds make one optimiser pass, as
    // a load does, not one each.
    wasLoading_ = plugin.scene->loading;
    plugin.scene->loading = 1;
}

// Tests the scene again because the command ran in between. The hydrogens are added while loading
// is still raised, and only then is the flag put back, so that they join the single pass at the
// end.
AutoHydrogenScope::~AutoHydrogenScope() {
    if (!active_ || !plugin_.scene) return;
    MoleculeScene* scene = plugin_.scene;
    const std::vector<AtomNode*> changed = before_.changedAtoms(scene);
    saturateAtoms(scene, changed);
    // Puts back the earlier value instead of 0. If a load or an outer scope had already raised the
    // flag, it stays raised and the return below leaves the pass to that one.
    scene->loading = wasLoading_;
    // A refused edit changed nothing and gets no pass, which could turn a branch.
    if (changed.empty() || scene->loading) return;
    refreshWorld(scene);
    optimizeStructure(scene, false);
}
