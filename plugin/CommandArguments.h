// The argument forms of the text commands. Numbers are read as the C library reads them
// in the C locale, whatever locale the host has set.
#pragma once
#include <cstdint>

#include "maths/CalQuaternion.h"

struct IntPair {
    std::int32_t a;
    std::int32_t b;
};

// atoi: leading blanks, optional sign, decimal digits; 0 without digits. Saturates at the
// int32 range instead of overflowing.
std::int32_t readInt(const char* text);
// atof: leading blanks, then the longest decimal or "inf"/"nan" prefix; 0 without one.
double readDouble(const char* text);
// A:B; without a colon A = 0 and B is read from the whole text.
IntPair parsePair(const char* text);
// atof truncated toward zero; a non-finite value reads as 0 and values beyond int32 are
// clamped, since the cast would be undefined.
std::int32_t parseNumber(const char* text);
// 1 for "true", 0 for "false", -1 for anything else (which changes nothing).
int parseFlag(const char* text);
// Axis letter, one separator, angle in radians. A non-finite angle gives the identity: it
// would corrupt the stored view rotation for good.
CalQuaternion parseRotation(const char* text);
