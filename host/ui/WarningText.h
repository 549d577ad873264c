// Plain sentences for the plug-in's warning codes, for the status bar.
#pragma once
#include <string>

namespace orvex::ui {

std::string warningSentence(int code);

}  // namespace orvex::ui
