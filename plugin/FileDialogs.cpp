/*
 * Asks the user for a molecule path through the Win32 common dialogs. Saving and opening share one
 * function, ask, and differ only in the title and the dialog call.
 */
#include "plugin/FileDialogs.h"

#include "win32/FileDialog.h"

namespace {

constexpr char kFilter[] = "Orvex files(*.ovx)\0*.ovx\0";  // the array adds the closing empty text
constexpr DWORD kFlags = OFN_OVERWRITEPROMPT | OFN_SHOWHELP | OFN_EXTENSIONDIFFERENT;  // 1042
constexpr DWORD kRecordSize = 76;
// Counts the terminator, so a path has at most 259 characters.
constexpr DWORD kPathSize = 260;

bool ask(bool save, std::string& path) {
    char file[kPathSize] = {};
    char title[kPathSize] = {};
    OPENFILENAMEA dialog{};
    dialog.lStructSize = kRecordSize;
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = kFilter;
    dialog.lpstrFile = file;
    dialog.nMaxFile = kPathSize;
    dialog.lpstrFileTitle = title;
    dialog.nMaxFileTitle = kPathSize;
    dialog.lpstrInitialDir = nullptr;
    dialog.lpstrTitle = save ? "Save molecule" : "Load molecule";
    dialog.Flags = kFlags;
    dialog.lpstrDefExt = "ovx";
    const BOOL confirmed = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    // Cancelling leaves the caller's path untouched.
    if (!confirmed) return false;
    file[kPathSize - 1] = '\0';
    path = file;
    // A confirmed but empty name also counts as cancelled, though path has been overwritten by
    // then.
    return !path.empty();
}

}  // namespace

bool askSavePath(std::string& path) {
    return ask(true, path);
}

bool askOpenPath(std::string& path) {
    return ask(false, path);
}
