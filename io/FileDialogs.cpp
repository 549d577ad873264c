/*
 * Shows the Win32 save or open dialog and hands back the chosen path. The two molecule functions
 * supply filter, title and extension, and askPath builds the dialog record around local buffers
 * that last until the call returns.
 */
#include "io/FileDialogs.h"

#include <vector>

#include "win32/FileDialog.h"

namespace {

constexpr char kMoleculeFilter[] = "Orvex files(*.ovx)\0*.ovx\0";
constexpr DWORD kFlags = OFN_OVERWRITEPROMPT | OFN_SHOWHELP | OFN_EXTENSIONDIFFERENT;  // 1042
constexpr DWORD kRecordSize = 76;
constexpr DWORD kPathSize = 260;

}  // namespace

bool askPath(bool save, const FileDialogKind& kind, std::string& path) {
    // The filter list ends with an empty text: one more zero after the last pattern.
    std::vector<char> filter(kind.filter, kind.filter + kind.filterSize);
    filter.push_back('\0');
    // The dialog takes its proposed file name from this buffer, so zeroes make it start empty.
    char file[kPathSize] = {};
    char title[kPathSize] = {};
    OPENFILENAMEA dialog{};
    dialog.lStructSize = kRecordSize;
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = filter.data();
    dialog.lpstrFile = file;
    dialog.nMaxFile = kPathSize;
    dialog.lpstrFileTitle = title;
    dialog.nMaxFileTitle = kPathSize;
    dialog.lpstrInitialDir = nullptr;
    dialog.lpstrTitle = kind.title;
    dialog.Flags = kFlags;
    dialog.lpstrDefExt = kind.defaultExtension;
    const BOOL confirmed = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    // Cancelling leaves path untouched.
    if (!confirmed) return false;
    file[kPathSize - 1] = '\0';
    path = file;
    return !path.empty();
}

bool askSavePath(std::string& path) {
    // sizeof counts the literal's implicit zero, 26 in all; the 25 passed keep one zero after each
    // text, and askPath adds the closing one.
    return askPath(true, {kMoleculeFilter, sizeof kMoleculeFilter - 1, "Save molecule", "ovx"}, path);
}

bool askOpenPath(std::string& path) {
    return askPath(false, {kMoleculeFilter, sizeof kMoleculeFilter - 1, "Load molecule", "ovx"}, path);
}
