#include "io/MolfileDialog.h"

#include "win32/FileDialog.h"

namespace orvex {

namespace {

constexpr char Filter[] = "MDL Molfile(*.mol)\0*.mol\0";  // the array adds the closing empty text
constexpr DWORD Flags = OFN_OVERWRITEPROMPT | OFN_SHOWHELP | OFN_EXTENSIONDIFFERENT;  // 1042
constexpr DWORD RecordSize = 76;
constexpr DWORD PathSize = 260;

}  // namespace

bool askMolfilePath(std::string& path) {
    char file[PathSize] = {};
    char title[PathSize] = {};
    OPENFILENAMEA dialog{};
    dialog.lStructSize = RecordSize;
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = Filter;
    dialog.lpstrFile = file;
    dialog.nMaxFile = PathSize;
    dialog.lpstrFileTitle = title;
    dialog.nMaxFileTitle = PathSize;
    dialog.lpstrInitialDir = nullptr;
    dialog.lpstrTitle = "Export molecule";
    dialog.Flags = Flags;
    dialog.lpstrDefExt = "mol";
    if (!GetSaveFileNameA(&dialog)) return false;
    file[PathSize - 1] = '\0';
    path = file;
    return !path.empty();
}

}  // namespace orvex
