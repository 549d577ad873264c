// The common file dialogs. The host answers them (our runner from its script).
#pragma once
#include "d3d8/d3d8types.h"

constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_SHOWHELP = 0x10;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x400;

struct OPENFILENAMEA {
    DWORD lStructSize;
    void* hwndOwner;
    const char* lpstrFilter;  // pairs of zero-terminated texts, ended by an empty one
    char* lpstrFile;
    DWORD nMaxFile;
    char* lpstrFileTitle;
    DWORD nMaxFileTitle;
    const char* lpstrInitialDir;
    const char* lpstrTitle;
    DWORD Flags;
    const char* lpstrDefExt;
};

extern "C" {
// Nonzero when the user confirmed; the chosen path is then in lpstrFile.
BOOL GetSaveFileNameA(OPENFILENAMEA* dialog);
BOOL GetOpenFileNameA(OPENFILENAMEA* dialog);
}
