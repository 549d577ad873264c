// The edit history at the command layer: which commands are edits, "undo" and "redo", and
// "onHistory", which tells the host how many steps there are each way and how many atoms.
#pragma once

#include "d3d8/d3d8.h"

class PluginObject;

// Brackets one command. An edit command becomes one step when it changes the molecule; a
// pointer move may open a drag step and the release closes it. "onHistory" follows each
// step taken, through the event gate as the command's own events do.
class HistoryRecorder {
public:
    HistoryRecorder(PluginObject& plugin, const char* command);
    ~HistoryRecorder();
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

private:
    PluginObject& plugin_;
    bool edit_ = false;
};

// "undo" and "redo": nothing, and no event, when there is no step that way. A selection
// the step clears is told with "noselected".
void undoCommand(PluginObject& plugin, IDirect3DDevice8* device);
void redoCommand(PluginObject& plugin, IDirect3DDevice8* device);

// "gethistory": "onHistory" now, for a host whose own silent edits told it nothing.
void historyCommand(PluginObject& plugin);
