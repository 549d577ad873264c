#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Small tolerant pull reader for the molecule XML description. It walks the text once, from
// the front, and stops at every start tag and at the end tag of every element that had child
// elements. It knows comments, declarations and CDATA sections, decodes four entities in
// attribute values and checks only that end tags match the open elements.
//
// The text is read through a fixed-size window that is refilled as the reader advances. The
// reader never looks further ahead than a few characters and copies what it has passed into
// the node text, so a token that straddles a refill is carried over and the nodes read never
// depend on the window size.
class XmlReader {
public:
    // Node flags.
    static constexpr int EndTag = 0x100;     // an end tag of an element with child elements
    static constexpr int HasContent = 4;     // a start tag whose element has child elements
    static constexpr int CData = 0x1000;     // a CDATA section followed the start tag

    // Error codes; once one is set, reading stops.
    static constexpr int ErrTruncated = 16;     // input ends inside a tag, CDATA or comment,
                                                // or with elements still open
    static constexpr int ErrEndAfterLt = 17;    // input ends right after "<" with elements open
    static constexpr int ErrMismatchedEnd = 18; // an end tag that matches no open element
    static constexpr int ErrUnterminated = 19;  // a comment or declaration runs to the end

    // Windows smaller than this are enlarged: the reader looks up to nine characters ahead.
    static constexpr std::size_t MinWindow = 16;

    // The text ends at its first NUL character, as a C text would.
    XmlReader(std::string source, std::size_t windowSize);

    // Moves to the first element, past blanks, control characters, bytes of 128 or more and
    // "<?...", "<!..." declarations. False when something else (printable text, the end of the
    // input) was met first; next() copes with that anyway.
    bool skipProlog();

    // Reads the next node. False at the end of the input or on an error.
    bool next();

    const std::string& elementName() const { return name_; }
    const std::string& nodeText() const { return text_; }
    int flags() const { return flags_; }
    int errorCode() const { return error_; }

    // The i-th double-quoted attribute of the current start tag; empty when there is none.
    std::string attributeName(int i) const;
    std::string attributeValue(int i) const;

private:
    static constexpr int End = -1;

    int peek(std::size_t ahead = 0);
    void advance(std::size_t n = 1) { pos_ += n; }
    bool atEnd() { return peek() == End; }
    bool lookingAt(const char* s);
    void skipBlanks();
    void skipTo(char c);

    bool fail(int code);
    bool readNode();
    bool readEndTag();
    bool readStartTag();
    bool readContent();

    // Source and the window over it: window_[0] holds source_[winStart_].
    std::string source_;
    std::vector<char> window_;
    std::size_t winStart_ = 0;
    std::size_t winLen_ = 0;
    std::size_t pos_ = 0;  // read position in source_

    // Set when the last node left the position just past a "<" and its blanks, with a tag
    // still to read there.
    bool insideTag_ = false;

    std::vector<std::string> open_;
    std::string name_;
    std::string text_;
    int flags_ = 0;
    int error_ = 0;
};
