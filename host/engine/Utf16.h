// Conversions between the host's UTF-8 text and the plug-in's 16-bit texts.
#pragma once
#include <string>

#include "engine/VireoApi.h"

namespace vireo {

// A byte that does not start a valid UTF-8 sequence becomes the character of that byte's
// value, so text in another 8-bit encoding keeps one character per byte.
VIREO_API std::u16string utf8ToUtf16(const std::string& text);
// Lone surrogates become U+FFFD.
VIREO_API std::string utf16ToUtf8(const char16_t* text);

}  // namespace vireo
