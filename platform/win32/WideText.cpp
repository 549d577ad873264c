/*
 * Turns UTF-16 text into UTF-8 through one encoder, encodeUtf8, which both public functions call
 * once they know the length. WideCharToMultiByte copies the result into the caller's buffer and
 * ignores the code page, flags and default character; wideToNarrow returns it as a string. An
 * unpaired surrogate becomes U+FFFD instead of stopping the conversion.
 */
#include "win32/WideText.h"

#include <cstring>

namespace {

std::string encodeUtf8(const char16_t* wide, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The second unit is consumed here, hence the extra step of i.
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

int WideCharToMultiByte(UINT, DWORD, const char16_t* wide, int wideLength, char* narrow, int narrowSize,
                        const char*, BOOL* usedDefault) {
    if (usedDefault) *usedDefault = 0;
    if (wide == nullptr) return 0;
    if (wideLength < 0) {
        wideLength = 0;
        while (wide[wideLength] != 0) ++wideLength;
    }
    const std::string text = encodeUtf8(wide, wideLength);
    // The terminator is counted and written even when the caller passed an explicit length.
    const int needed = static_cast<int>(text.size()) + 1;
    if (narrow == nullptr || narrowSize == 0) return needed;
    if (narrowSize < needed) return 0;
    std::memcpy(narrow, text.c_str(), text.size() + 1);
    return needed;
}

std::string wideToNarrow(const char16_t* wide) {
    if (wide == nullptr) return {};
    int length = 0;
    while (wide[length] != 0) ++length;
    return encodeUtf8(wide, length);
}
