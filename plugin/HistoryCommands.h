// The edit history at the command layer: what a command is to it, "undo" and "redo", and
// "onHistory", which tells the host how many steps there are each way and how many atoms.
#pragma once

#include <optional>

class PluginObject;

// What a command is to the edit history, a column of the command table.
enum class HistoryRole {
    None,             // views, modes, the selection, the camera: never a step
    Edit,             // may change the molecule: one step when it does
    StructureEdit,    // an Edit of links, charges or elements: automatic hydrogens follow it
    EditAfterDialog,  // asks a file dialog first, then records its edit itself (recordEdit)
    DragMove,         // a pointer move: may open a drag step
    DragEnd,          // the release: closes an open drag step
};

// One edit as one step: the molecule before it becomes a step when the edit changed it, and
// "onHistory" follows, through the event gate as the edit's own events do.
class EditStep {
public:
    explicit EditStep(PluginObject& plugin);
    ~EditStep();
    EditStep(const EditStep&) = delete;
    EditStep& operator=(const EditStep&) = delete;

private:
    PluginObject& plugin_;
};

template <typename Edit>
void recordEdit(PluginObject& plugin, Edit&& edit) {
    EditStep step(plugin);
    edit();
}

// Brackets one command by its role: an edit is one EditStep; a pointer move may open a drag
// step and the release closes it. A command that asks a file dialog first records its edit
// itself, once the dialog is answered: the lock is let go meanwhile.
class HistoryRecorder {
public:
    HistoryRecorder(PluginObject& plugin, HistoryRole role);
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

private:
    std::optional<EditStep> edit_;
};

// "undo" and "redo": nothing, and no event, when there is no step that way. A selection
// the step clears is told with "noselected".
void undoCommand(PluginObject& plugin);
void redoCommand(PluginObject& plugin);

// "gethistory": "onHistory" now, for a host whose own silent edits told it nothing.
void historyCommand(PluginObject& plugin);
