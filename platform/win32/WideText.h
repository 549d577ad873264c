// Wide (16-bit) to narrow text.
#pragma once
#include <string>

#include "d3d8/d3d8types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

// The narrow file names of this platform are UTF-8, so the system code page (CP_ACP)
// converts to UTF-8. Returns the bytes written including the terminator, or, with a null
// destination, the size needed; 0 when the destination is too small.
int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* wide, int wideLength, char* narrow,
                        int narrowSize, const char* defaultChar, BOOL* usedDefault);

// Convenience for callers that own a std::string.
std::string wideToNarrow(const char16_t* wide);
