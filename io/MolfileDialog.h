// The save dialog of "savemol".
#pragma once
#include <string>

// "MDL Molfile(*.mol)", title "Export molecule", default extension "mol". The chosen full
// path, or false when the user cancelled.
bool askMolfilePath(std::string& path);
