/*
 * Reads the arguments of text commands into numbers, pairs, flags and rotations without consulting
 * the host's locale. readInt and readDouble do the scanning; parsePair builds on the first,
 * parseNumber and parseRotation on the second. A null or unreadable text yields a default value,
 * so callers get no error to check.
 */
#include "plugin/CommandArguments.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::int32_t readInt(const char* text) {
    if (text == nullptr) return 0;
    while (isBlank(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = (*text++ == '-');
    std::int64_t value = 0;
    constexpr std::int64_t limit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + (*text++ - '0');
        // Holding the value at 2147483648 keeps the next multiplication by ten far inside 64 bits,
        // however many digits follow. That is one above the int32 maximum, so "-2147483648" is
        // still exact, while "2147483648" is cut to 2147483647 below.
        if (value > limit) value = limit;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

double readDouble(const char* text) {
    if (text == nullptr) return 0.0;
    while (isBlank(*text)) ++text;
    // from_chars takes no '+' and no blanks but is locale-free and correctly rounded.
    bool negative = false;
    if (*text == '+' || *text == '-') negative = (*text++ == '-');
    // from_chars accepts a minus of its own, so without this test "+-5" would read as -5 instead
    // of 0.
    if (*text == '+' || *text == '-') return 0.0;
    double value = 0.0;
    const char* end = text + std::strlen(text);
    auto format = std::chars_format::general;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // atof reads hexadecimal too; without hex digits it reads the leading 0.
        double hex = 0.0;
        // A trial read: only when digits follow the prefix does the real read skip it, so
        // "0x1.8p1" gives 3 and "0xg" gives 0.
        if (std::from_chars(text + 2, end, hex, std::chars_format::hex).ec == std::errc()) {
            text += 2;
            format = std::chars_format::hex;
        }
    }
    const auto result = std::from_chars(text, end, value, format);
    if (result.ec == std::errc::invalid_argument) return 0.0;
    if (result.ec == std::errc::result_out_of_range) {
        // strtod gives ±HUGE_VAL on overflow and 0 on underflow; tell them apart by the exponent.
        const char* e = text;
        while (e < result.ptr && *e != 'e' && *e != 'E') ++e;
        // "1e-400" becomes 0 and "1e400" infinity.
        const bool tiny = e < result.ptr && e[1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

IntPair parsePair(const char* text) {
    if (text == nullptr) return {0, 0};
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr) return {0, readInt(text)};
    // Reading A stops at the colon, which is no digit.
    return {readInt(text), readInt(colon + 1)};
}

std::int32_t parseNumber(const char* text) {
    const double value = readDouble(text);
    if (!std::isfinite(value)) return 0;
    // Both limits are tested before the cast; in between it drops the fraction, so -2.9 gives -2.
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

int parseFlag(const char* text) {
    if (text == nullptr) return -1;
    if (std::strcmp(text, "true") == 0) return 1;
    if (std::strcmp(text, "false") == 0) return 0;
    return -1;
}

CalQuaternion parseRotation(const char* text) {
    if (text == nullptr || std::strlen(text) < 3) return CalQuaternion();
    CalVector axis(1.0f, 0.0f, 0.0f);
    if (text[0] == 'y') {
        axis = CalVector(0.0f, 1.0f, 0.0f);
    } else if (text[0] == 'z') {
        axis = CalVector(0.0f, 0.0f, 1.0f);
    }
    const float angle = static_cast<float>(readDouble(text + 2));
    // Tested after narrowing to float, since 1e39 is finite as a double but not as a float.
    if (!std::isfinite(angle)) return CalQuaternion();
    return CalQuaternion(axis, angle);
}
