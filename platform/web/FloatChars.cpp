#include <charconv>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace std {
namespace {

bool digitOf(char c, bool hex) {
    if (c >= '0' && c <= '9') return true;
    return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

bool startsWithNoCase(const char* p, const char* last, const char* word) {
    for (; *word != '\0'; ++p, ++word)
        if (p == last || (*p | 0x20) != *word) return false;
    return true;
}

// The end of the longest prefix of [p, last) that from_chars would read as a number of this
// format, or null when there is none.
const char* numberEnd(const char* p, const char* last, chars_format format) {
    if (startsWithNoCase(p, last, "infinity")) return p + 8;
    if (startsWithNoCase(p, last, "inf")) return p + 3;
    if (startsWithNoCase(p, last, "nan")) {
        const char* q = p + 3;
        if (q != last && *q == '(') {
            const char* r = q + 1;
            while (r != last && (digitOf(*r, true) || ((*r | 0x20) >= 'a' && (*r | 0x20) <= 'z') || *r == '_')) ++r;
            if (r != last && *r == ')') return r + 1;
        }
        return q;
    }
    const bool hex = format == chars_format::hex;
    const char* q = p;
    bool digits = false;
    while (q != last && digitOf(*q, hex)) ++q, digits = true;
    if (q != last && *q == '.') {
        ++q;
        while (q != last && digitOf(*q, hex)) ++q, digits = true;
    }
    if (!digits) return nullptr;
    const char mark = hex ? 'p' : 'e';
    const bool exponentAllowed = format != chars_format::fixed;
    if (exponentAllowed && q != last && (*q | 0x20) == mark) {
        const char* e = q + 1;
        if (e != last && (*e == '+' || *e == '-')) ++e;
        if (e != last && *e >= '0' && *e <= '9') {
            while (e != last && *e >= '0' && *e <= '9') ++e;
            return e;
        }
    }
    // Scientific wants an exponent; hex never does.
    if (format == chars_format::scientific) return nullptr;
    return q;
}

template <typename T>
from_chars_result parse(const char* first, const char* last, T& value, chars_format format) {
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative) ++p;
    const char* end = numberEnd(p, last, format);
    if (end == nullptr) return {first, errc::invalid_argument};
    // strtod reads a terminated copy; hexadecimal wants its prefix back.
    std::string text = negative ? "-" : "";
    if (format == chars_format::hex && digitOf(*p, true)) text += "0x";
    text.append(p, end);
    errno = 0;
    char* stop = nullptr;
    const T parsed = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(text.c_str(), &stop))
                                                : static_cast<T>(std::strtod(text.c_str(), &stop));
    if (stop != text.c_str() + text.size()) return {first, errc::invalid_argument};
    // Out of range: too large, or so small that it rounds to zero; the value stays as it was.
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) return {end, errc::result_out_of_range};
    value = parsed;
    return {end, errc()};
}

}  // namespace

from_chars_result from_chars(const char* first, const char* last, float& value, chars_format format) {
    return parse(first, last, value, format);
}

from_chars_result from_chars(const char* first, const char* last, double& value, chars_format format) {
    return parse(first, last, value, format);
}

}  // namespace std
