/*
 * Implements the text type over a std::string, counting in bytes. Null C text is taken as empty
 * text, and out-of-range positions and counts are clamped or answered with -1 or an empty text
 * instead of failing. Left, Right and Mid return new texts, while MakeLower, GetBufferSetLength,
 * Format and += change the object itself.
 */
#include "vireo/CComString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "win32/WideText.h"

CComString::CComString(const char* text) : text_(text ? text : "") {}

CComString::CComString(const char16_t* text) : text_(wideToNarrow(text)) {}

// Compares as C text: up to the first zero byte, bytes taken as unsigned.
int CComString::Compare(const char* other) const {
    const int d = std::strcmp(text_.c_str(), other ? other : "");
    // Reduces strcmp's result, of which only the sign is defined, to -1, 0 or 1.
    return (d > 0) - (d < 0);
}

void CComString::MakeLower() {
    for (char& c : text_) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

int CComString::Find(const char* sub, int start) const {
    if (sub == nullptr) return -1;
    if (start < 0) start = 0;
    // A start equal to the length is allowed, since an empty sub still matches there: searching
    // "abc" for "" from 3 gives 3. The character overload rejects that start because no character
    // is left.
    if (start > GetLength()) return -1;
    const std::size_t at = text_.find(sub, static_cast<std::size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CComString::Find(char c, int start) const {
    if (start < 0) start = 0;
    if (start >= GetLength()) return -1;
    const std::size_t at = text_.find(c, static_cast<std::size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

CComString CComString::Left(int count) const {
    if (count <= 0) return {};
    if (count >= GetLength()) return *this;
    return CComString(text_.substr(0, static_cast<std::size_t>(count)));
}

CComString CComString::Right(int count) const {
    if (count <= 0) return {};
    if (count >= GetLength()) return *this;
    return CComString(text_.substr(text_.size() - static_cast<std::size_t>(count)));
}

CComString CComString::Mid(int first) const {
    return Mid(first, GetLength());
}

CComString CComString::Mid(int first, int count) const {
    // Only the start is moved, the count stays: Mid(-2, 3) of "abcdef" gives "abc".
    if (first < 0) first = 0;
    const int length = GetLength();
    if (count <= 0 || first >= length) return {};
    // Compared by subtraction because first + count could overflow. Mid(4, 5) of "abcdef" is cut
    // to 2 characters, "ef".
    if (count > length - first) count = length - first;
    return CComString(text_.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

// The length stays as set even if the caller writes a shorter zero-terminated text into the
// buffer. The pointer holds only until the text is next resized or replaced.
char* CComString::GetBufferSetLength(int length) {
    text_.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return text_.data();
}

void CComString::Format(const char* format, ...) {
    if (format == nullptr) {
        text_.clear();
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // The measuring pass uses up its argument list, so the writing pass needs a copy taken
    // beforehand.
    va_copy(again, arguments);
    const int needed = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    // Built apart first: an argument may point into our own text.
    std::string out;
    // Zero means an empty result and a negative value a formatting error; both leave the text
    // empty.
    if (needed > 0) {
        out.resize(static_cast<std::size_t>(needed));
        // The extra byte is for the terminator, which lands on the one the string already keeps
        // after its last character.
        std::vsnprintf(out.data(), out.size() + 1, format, again);
    }
    va_end(again);
    text_ = std::move(out);
}

CComString& CComString::operator+=(const CComString& other) {
    text_ += other.text_;
    return *this;
}

CComString& CComString::operator+=(const char* other) {
    if (other) text_ += other;
    return *this;
}

CComString operator+(const CComString& a, const CComString& b) {
    return CComString(a.text_ + b.text_);
}

CComString operator+(const CComString& a, const char* b) {
    CComString out(a);
    out += b;
    return out;
}
