/*
 * Parses a single script line into a Directive. The first word picks a branch, which reads either
 * the blank-separated tokens after it or the raw rest of the line, so that names and paths can be
 * followed by text with spaces. A branch sets kind only after its arguments have passed, so a
 * rejected line leaves kind at Skip, though other fields may already be filled.
 */
#include "run/Script.h"

#include <charconv>
#include <optional>
#include <vector>

#include "run/Options.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t skipBlanks(const std::string& s, std::size_t i) {
    while (i < s.size() && isBlank(s[i])) ++i;
    return i;
}

// Returns i itself when a blank or the end of the text stands there, which callers read as "no
// token".
std::size_t tokenEnd(const std::string& s, std::size_t i) {
    while (i < s.size() && !isBlank(s[i])) ++i;
    return i;
}

// Runs of blanks never give empty tokens: "  640   480" yields "640" and "480".
std::vector<std::string> tokens(const std::string& s, std::size_t from) {
    std::vector<std::string> out;
    for (std::size_t i = skipBlanks(s, from); i < s.size(); i = skipBlanks(s, i)) {
        const std::size_t end = tokenEnd(s, i);
        out.push_back(s.substr(i, end - i));
        i = end;
    }
    return out;
}

// The whole text must be a number: "12px" stops short of the end, and an overflowing value sets
// ec. A leading minus is accepted, a leading plus is not.
std::optional<int> parseInt(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// NAME, then the rest of the line after the one blank that follows it (kept as is).
bool nameAndRest(const std::string& line, std::size_t from, std::string& name, std::string& rest, bool& hasRest) {
    const std::size_t start = skipBlanks(line, from);
    const std::size_t end = tokenEnd(line, start);
    if (start == end) return false;
    name = line.substr(start, end - start);
    hasRest = end < line.size();
    // end + 1 is at most the line's size, which substr accepts. A line ending in the blank after
    // the name therefore has a rest, but an empty one.
    rest = hasRest ? line.substr(end + 1) : std::string();
    return true;
}

// count must be at least 2, since the first two tokens are read once the count matches. A caller
// with more tokens checks the others itself.
bool points(const std::vector<std::string>& args, std::size_t count, Directive& out) {
    if (args.size() != count) return false;
    const auto x = parseInt(args[0]);
    const auto y = parseInt(args[1]);
    if (!x || !y) return false;
    out.x = *x;
    out.y = *y;
    return true;
}

}  // namespace

bool parseDirective(const std::string& rawLine, Directive& out, std::string& error) {
    std::string line = rawLine;
    // std::getline removes only the line feed, so a CRLF script would otherwise carry the CR into
    // a path or a last number.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out = Directive{};
    const std::size_t start = skipBlanks(line, 0);
    // Blank lines and comments succeed as Skip. A '#' further along the line is ordinary text.
    if (start == line.size() || line[start] == '#') return true;
    const std::size_t wordEnd = tokenEnd(line, start);
    const std::string word = line.substr(start, wordEnd - start);
    const std::vector<std::string> args = tokens(line, wordEnd);

    using Kind = Directive::Kind;
    if (word == "cmd") {
        bool hasRest = false;
        if (!nameAndRest(line, wordEnd, out.name, out.text, hasRest)) {
            error = "cmd needs a command name";
            return false;
        }
        out.kind = Kind::Cmd;
        return true;
    }
    if (word == "property") {
        bool hasRest = false;
        // The blank after the name is required but the value may be empty, so a property can be
        // set to empty text.
        if (!nameAndRest(line, wordEnd, out.name, out.text, hasRest) || !hasRest) {
            error = "property needs a name and a value";
            return false;
        }
        out.kind = Kind::Property;
        return true;
    }
    if (word == "dialog" || word == "png") {
        // Just one blank is dropped: further leading blanks and trailing ones belong to the path,
        // and "cancel" must match exactly.
        const std::size_t pathStart = wordEnd + 1;
        if (wordEnd >= line.size() || pathStart >= line.size()) {
            error = word + " needs a " + (word == "dialog" ? "path or cancel" : "path");
            return false;
        }
        out.text = line.substr(pathStart);
        out.kind = word == "png" ? Kind::Png : out.text == "cancel" ? Kind::DialogCancel : Kind::Dialog;
        return true;
    }
    if (word == "size") {
        const auto width = args.size() == 2 ? parsePositive(args[0], kMaxPixels) : std::nullopt;
        const auto height = args.size() == 2 ? parsePositive(args[1], kMaxPixels) : std::nullopt;
        if (!width || !height) {
            error = "size wants a width and a height in pixels";
            return false;
        }
        out.kind = Kind::Size;
        out.x = *width;
        out.y = *height;
        return true;
    }
    if (word == "frame") {
        // A bare "frame" means one frame; "frame 0" is valid and draws none.
        const auto count = args.size() == 1 ? parseInt(args[0]) : std::optional<int>(1);
        if (args.size() > 1 || !count || *count < 0) {
            error = "frame takes a count of frames (0 or more)";
            return false;
        }
        out.kind = Kind::Frame;
        out.x = *count;
        return true;
    }
    if (word == "down" || word == "move") {
        if (!points(args, 2, out)) {
            error = word + " wants X Y";
            return false;
        }
        out.kind = word == "down" ? Kind::Down : Kind::Move;
        return true;
    }
    if (word == "up") {
        if (!args.empty()) {
            error = "up takes no arguments";
            return false;
        }
        out.kind = Kind::Up;
        return true;
    }
    if (word == "click") {
        // ELEMENT must be an integer but is kept as text: "click 10 20 6" gives x 10, y 20 and
        // text "6".
        if (!points(args, 3, out) || !parseInt(args[2])) {
            error = "click wants X Y ELEMENT";
            return false;
        }
        out.kind = Kind::Click;
        out.text = args[2];
        return true;
    }
    error = "unknown directive \"" + word + "\"";
    return false;
}
