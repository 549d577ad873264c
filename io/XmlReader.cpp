#include "io/XmlReader.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Position of the n-th double quote (n from 1) in text, or npos.
std::size_t nthQuote(const std::string& text, long long n)
{
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '"' && --n == 0)
            return k;
    }
    return std::string::npos;
}

}  // namespace

XmlReader::XmlReader(std::string source, std::size_t windowSize)
    : source_(std::move(source)), window_(std::max(windowSize, MinWindow))
{
    const std::size_t nul = source_.find('\0');
    if (nul != std::string::npos)
        source_.resize(nul);
}

// Character at pos_ + ahead (0..255), or End. When it lies past the window, the window is
// refilled from the read position on, so the part of a token not yet consumed is carried over.
int XmlReader::peek(std::size_t ahead)
{
    const std::size_t p = pos_ + ahead;
    if (p >= source_.size() || ahead >= window_.size())
        return End;
    if (p >= winStart_ + winLen_) {
        winStart_ = pos_;
        winLen_ = std::min(window_.size(), source_.size() - pos_);
        std::memcpy(window_.data(), source_.data() + pos_, winLen_);
    }
    return static_cast<unsigned char>(window_[p - winStart_]);
}

bool XmlReader::lookingAt(const char* s)
{
    for (std::size_t k = 0; s[k] != '\0'; ++k) {
        if (peek(k) != static_cast<unsigned char>(s[k]))
            return false;
    }
    return true;
}

void XmlReader::skipBlanks()
{
    while (isBlank(peek()))
        advance();
}

void XmlReader::skipTo(char c)
{
    int d;
    while ((d = peek()) != End && d != static_cast<unsigned char>(c))
        advance();
}

bool XmlReader::fail(int code)
{
    error_ = code;
    name_.clear();
    text_.clear();
    flags_ = 0;
    return false;
}

bool XmlReader::skipProlog()
{
    if (error_ != 0)
        return false;
    if (insideTag_)
        return true;
    for (;;) {
        const int c = peek();
        if (c == End)
            return false;
        if (c <= ' ' || c >= 127) {  // blanks, control characters, bytes of 128 or more
            advance();
            continue;
        }
        if (c != '<')
            return false;
        const int d = peek(1);
        if (d != '?' && d != '!')
            return true;
        advance();
        skipTo('<');
    }
}

bool XmlReader::next()
{
    if (error_ != 0)
        return false;
    name_.clear();
    text_.clear();
    flags_ = 0;
    return readNode();
}

// Finds the next tag and reads it; comments and declarations are passed over.
bool XmlReader::readNode()
{
    for (;;) {
        if (!insideTag_) {
            skipTo('<');
            if (atEnd())
                return open_.empty() ? false : fail(ErrTruncated);
            advance();
            skipBlanks();
        }
        insideTag_ = false;

        const int c = peek();
        if (c == End)
            return open_.empty() ? false : fail(ErrEndAfterLt);
        if (c == '/')
            return readEndTag();
        if (c != '!')
            return readStartTag();

        advance();
        if (lookingAt("--")) {
            advance(2);
            while (!lookingAt("-->")) {
                if (atEnd())
                    return fail(ErrUnterminated);
                advance();
            }
            advance(3);
        } else {
            skipTo('<');
            if (atEnd())
                return fail(ErrUnterminated);
        }
    }
}

// At the "/" of an end tag that follows child elements (or that has no element to close).
bool XmlReader::readEndTag()
{
    advance();
    skipBlanks();
    int c;
    while ((c = peek()) != End && c != '>' && !isBlank(c)) {
        name_ += static_cast<char>(c);
        advance();
    }
    if (c == End)
        return fail(ErrTruncated);
    if (open_.empty() || open_.back() != name_)
        return fail(ErrMismatchedEnd);
    open_.pop_back();
    skipTo('>');
    if (atEnd())
        return fail(ErrTruncated);
    advance();
    text_ = name_;
    flags_ = EndTag;
    return true;
}

// At the first character of a start tag's name.
bool XmlReader::readStartTag()
{
    // The name is the run of characters 48..127 other than ">": it stops at blanks, "/", "-", ".".
    int c;
    while ((c = peek()) != End && c != '>' && c >= '0' && c <= 127) {
        name_ += static_cast<char>(c);
        advance();
    }
    if (c == End)
        return fail(ErrTruncated);
    open_.push_back(name_);

    // Node text: the name, one blank, then the tag from the character that ended the name
    // through its ">".
    text_ = name_;
    text_ += ' ';
    do {
        c = peek();
        if (c == End)
            return fail(ErrTruncated);
        text_ += static_cast<char>(c);
        advance();
    } while (c != '>');

    std::size_t k = text_.size() - 1;
    while (k > 0 && isBlank(text_[k - 1]))
        --k;
    if (k > 0 && text_[k - 1] == '/') {
        open_.pop_back();
        return true;
    }
    return readContent();
}

// After the ">" of a start tag: appends the text and CDATA sections that follow it, then
// decides between a text-only element (its end tag is swallowed) and one with children.
bool XmlReader::readContent()
{
    skipBlanks();
    for (;;) {
        int c = peek();
        if (c == End)
            return fail(ErrTruncated);
        if (c != '<') {
            text_ += static_cast<char>(c);
            advance();
            continue;
        }
        if (!lookingAt("<![CDATA["))
            break;
        flags_ |= CData;
        advance(9);
        while (!lookingAt("]]>")) {
            c = peek();
            if (c == End)
                return fail(ErrTruncated);
            text_ += static_cast<char>(c);
            advance();
        }
        advance(3);
    }

    advance();  // the "<"
    skipBlanks();
    if (peek() == '/') {
        // Text only: the end tag is passed over without comparing its name.
        skipTo('<');
        open_.pop_back();
        return true;
    }
    flags_ |= HasContent;
    insideTag_ = true;
    return true;
}

std::string XmlReader::attributeValue(int i) const
{
    if (i < 0)
        return {};
    const std::size_t q = nthQuote(text_, 2LL * i + 1);
    if (q == std::string::npos)
        return {};
    std::size_t e = text_.find('"', q + 1);
    if (e == std::string::npos)
        e = text_.size();
    const std::string_view raw(text_.data() + q + 1, e - q - 1);

    static constexpr struct {
        std::string_view entity;
        char c;
    } entities[] = {{"gt;", '>'}, {"lt;", '<'}, {"amp;", '&'}, {"quot;", '"'}};

    std::string value;
    value.reserve(raw.size());
    for (std::size_t k = 0; k < raw.size(); ++k) {
        value += raw[k];
        if (raw[k] != '&')
            continue;
        const std::string_view rest = raw.substr(k + 1);
        for (const auto& ent : entities) {
            if (rest.substr(0, ent.entity.size()) == ent.entity) {
                value.back() = ent.c;
                k += ent.entity.size();
                break;
            }
        }
    }
    return value;
}

std::string XmlReader::attributeName(int i) const
{
    if (i < 0)
        return {};
    const std::size_t q = nthQuote(text_, 2LL * i + 1);
    if (q == std::string::npos || q == 0)
        return {};
    const std::size_t eq = text_.rfind('=', q - 1);
    if (eq == std::string::npos)
        return {};
    std::size_t e = eq;
    while (e > 0 && isBlank(text_[e - 1]))
        --e;
    std::size_t b = e;
    while (b > 0 && !isBlank(text_[b - 1]) && text_[b - 1] != '"')
        --b;
    return text_.substr(b, e - b);
}
