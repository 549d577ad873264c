// The save and open dialogs of the file commands.
#pragma once
#include <cstddef>
#include <string>

// What a dialog offers: the filter's description and pattern, its title, the default
// extension.
struct FileDialogKind {
    const char* filter;  // description and pattern, each zero-terminated
    std::size_t filterSize;
    const char* title;
    const char* defaultExtension;
};

// The chosen full path, or false when the user cancelled.
bool askPath(bool save, const FileDialogKind& kind, std::string& path);

// The molecule file's dialogs.
bool askSavePath(std::string& path);
bool askOpenPath(std::string& path);
