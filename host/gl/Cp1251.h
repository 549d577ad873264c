// Code page 1251 (Cyrillic), the code page of the text the plug-in draws.
#pragma once
#include <string>

#include "engine/VireoApi.h"

namespace vireo {

// The Unicode code point of one byte. The one byte the code page leaves undefined, 0x98,
// is the plug-in's Å (U+00C5), which the code page lacks: its length labels in ångström.
VIREO_API char32_t cp1251ToUnicode(unsigned char byte);
VIREO_API std::u32string decodeCp1251(const char* text);

}  // namespace vireo
