// The host's narrow text type. Every command text, name and path passes through it.
#pragma once
#include <string>

class CComString {
public:
    CComString() = default;
    CComString(const char* text);
    // 16-bit text, converted to narrow text in the system code page.
    CComString(const char16_t* text);
    CComString(const std::string& text) : text_(text) {}

    // 0 when equal, else the sign of the first difference.
    int Compare(const char* other) const;
    // Lowers the ASCII letters only; other bytes (code page text) stay.
    void MakeLower();
    // Index of the first occurrence at or after start, -1 if absent.
    int Find(const char* sub, int start = 0) const;
    int Find(char c, int start = 0) const;
    CComString Left(int count) const;
    CComString Right(int count) const;
    CComString Mid(int first) const;
    CComString Mid(int first, int count) const;
    int GetLength() const { return static_cast<int>(text_.size()); }
    char* GetBuffer() { return text_.data(); }
    // Resizes to length characters (new ones zero) and gives the buffer.
    char* GetBufferSetLength(int length);
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    CComString& operator+=(const CComString& other);
    CComString& operator+=(const char* other);
    friend CComString operator+(const CComString& a, const CComString& b);
    friend CComString operator+(const CComString& a, const char* b);
    char operator[](int index) const { return text_[static_cast<std::size_t>(index)]; }

    const char* c_str() const { return text_.c_str(); }
    operator const char*() const { return text_.c_str(); }
    const std::string& str() const { return text_; }

private:
    std::string text_;
};
