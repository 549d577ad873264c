/*
 * Parses a file error event in two layers: readFileErrorLine strips the event name and hands the
 * rest to readFileErrorArgument, which unquotes the path and keeps the remainder as the reason.
 */
#include "ui/FileErrorLine.h"

namespace orvex::ui {

std::optional<FileError> readFileErrorArgument(const std::string& argument) {
    if (argument.empty() || argument[0] != '"') return std::nullopt;
    FileError error;
    std::size_t at = 1;
    for (;; ++at) {
        if (at >= argument.size()) return std::nullopt;  // no closing quote
        const char c = argument[at];
        if (c == '"') break;
        if (c == '\\') {
            // Only the two escapes the plug-in writes.
            if (at + 1 >= argument.size() || (argument[at + 1] != '"' && argument[at + 1] != '\\')) return std::nullopt;
            // Steps onto the escaped character here, so an escaped quote joins the path instead of
            // ending it.
            error.path += argument[++at];
        } else {
            error.path += c;
        }
    }
    // An empty reason is refused too: in "/a" x the quote closes at 3 and the reason starts at 5,
    // the last index.
    if (at + 2 > argument.size() - 1 || argument[at + 1] != ' ') return std::nullopt;
    error.reason = argument.substr(at + 2);
    return error;
}

std::optional<FileError> readFileErrorLine(const std::string& line) {
    static const std::string Name = "onFileError ";
    if (line.compare(0, Name.size(), Name) != 0) return std::nullopt;
    return readFileErrorArgument(line.substr(Name.size()));
}

}  // namespace orvex::ui
