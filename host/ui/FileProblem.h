// Why a path cannot be read or written, found before it is opened (a FIFO would block the
// reader), and the status sentence that names the file and the reason.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace orvex::ui {

// Nothing when the path names a regular file (or a link to one) that may be read and is no
// larger than maxBytes; else "not found", "no permission", "not a regular file" or "too large
// (...)".
std::optional<std::string> readProblem(const std::string& path, std::uint64_t maxBytes);
// Nothing when a file may be written there: a missing file in an existing folder, or a
// regular file with a write permission bit.
std::optional<std::string> writeProblem(const std::string& path);
// "Cannot open /a/b.mol: not found." (doing: "open", "save", "import", "export"...).
std::string fileSentence(const std::string& doing, const std::string& path, const std::string& reason);

}  // namespace orvex::ui
