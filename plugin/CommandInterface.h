// The command operation: lowers name and argument, picks the action by name and runs it.
#pragma once
#include <cstdint>

#include "vireo/PluginInterfaces.h"

class PluginObject;

std::int32_t runCommand(PluginObject& plugin, const CommandRecord* record);
