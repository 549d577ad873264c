#include "plugin/HistoryCommands.h"

#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "model/HostNotifications.h"
#include "plugin/PluginObject.h"

namespace {

// A ring's closing node is no atom of its own, nor are the two nodes of a fused ring that
// stand for atoms of the ring it is fused onto.
void countAtom(AtomNode* node, void* count) {
    if (isIndependentAtom(node)) ++*static_cast<int*>(count);
}

void notifyHistory(PluginObject& plugin) {
    const EditHistory& history = plugin.history;
    int atoms = 0;
    walkPreOrder(plugin.scene->root, countAtom, &atoms);
    notifyHost(plugin.scene, "onHistory", "iii", static_cast<int>(history.undoCount()),
               static_cast<int>(history.redoCount()), atoms);
}

}  // namespace

EditStep::EditStep(PluginObject& plugin) : plugin_(plugin) {
    MoleculeScene& scene = *plugin.scene;
    // An open drag ends here; its step is told before the edit's own.
    if (plugin.history.endDrag(scene)) notifyHistory(plugin);
    plugin.history.beginEdit(scene);
}

EditStep::~EditStep() {
    if (plugin_.history.endEdit(*plugin_.scene)) notifyHistory(plugin_);
}

HistoryRecorder::HistoryRecorder(PluginObject& plugin, HistoryRole role) {
    switch (role) {
        case HistoryRole::Edit:
        case HistoryRole::StructureEdit:
            edit_.emplace(plugin);
            break;
        case HistoryRole::DragMove:
            // Only a pressed pointer drags: a view style chosen while it hovers is no step.
            if (plugin.tracker.isPressed()) plugin.history.dragMoved(*plugin.scene);
            break;
        case HistoryRole::DragEnd:
            if (plugin.history.endDrag(*plugin.scene)) notifyHistory(plugin);
            break;
        case HistoryRole::None:
        case HistoryRole::EditAfterDialog:
            break;
    }
}

namespace {

// The molecule that comes back has nothing selected; a host showing a selection is told.
template <typename Step>
void takeStep(PluginObject& plugin, Step step) {
    const bool selected = plugin.scene->selectedCount > 0;
    if (!step()) return;
    if (selected) notifyHost(plugin.scene, "noselected", "");
    notifyHistory(plugin);
}

}  // namespace

void undoCommand(PluginObject& plugin) {
    takeStep(plugin, [&] { return plugin.history.undo(*plugin.scene); });
}

void redoCommand(PluginObject& plugin) {
    takeStep(plugin, [&] { return plugin.history.redo(*plugin.scene); });
}

void historyCommand(PluginObject& plugin) { notifyHistory(plugin); }
