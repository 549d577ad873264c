// The save and open dialogs of the molecule file commands.
#pragma once
#include <string>

// The chosen full path, or false when the user cancelled.
bool askSavePath(std::string& path);
bool askOpenPath(std::string& path);
