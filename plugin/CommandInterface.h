// The command operation: lowers name and argument, picks the action by name and runs it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "plugin/HistoryCommands.h"
#include "vireo/PluginInterfaces.h"

class PluginObject;

std::int32_t runCommand(PluginObject& plugin, const CommandRecord* record);

// The names of the command table in dispatch order; null past its end.
const char* commandName(std::size_t index);

// What the command at that index is to the edit history; None past the table's end.
HistoryRole commandHistoryRole(std::size_t index);
