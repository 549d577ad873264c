// The plug-in's "onFileError" event read back: the file's path and the reason in words.
#pragma once
#include <optional>
#include <string>

namespace orvex::ui {

struct FileError {
    std::string path;
    std::string reason;  // e.g. "not found", "no space left on the device"
};

// The event's text argument: the path in double quotes (a '"' or '\' inside written as \"
// and \\), a blank, the reason. Nothing for a text not of that form.
std::optional<FileError> readFileErrorArgument(const std::string& argument);

// A whole event line as orvex-run writes it: "onFileError " and the argument.
std::optional<FileError> readFileErrorLine(const std::string& line);

}  // namespace orvex::ui
