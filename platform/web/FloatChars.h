// Floating-point std::from_chars for a library that has only the integer ones: the same
// grammar (no blanks, no '+', no "0x" in hex), correctly rounded, independent of the locale.
#pragma once
#include <system_error>

namespace std {

from_chars_result from_chars(const char* first, const char* last, float& value,
                             chars_format format = chars_format::general);
from_chars_result from_chars(const char* first, const char* last, double& value,
                             chars_format format = chars_format::general);

}  // namespace std
