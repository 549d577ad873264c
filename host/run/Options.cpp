/*
 * Turns the command line into RunOptions in one pass from left to right, stopping at the first
 * error or request for help. Options already read stay stored in that case, so the caller should
 * use them only when the result is Run.
 */
#include "run/Options.h"

#include <charconv>

const char* const kUsage =
    "usage: orvex-run [--size WxH] [--events FILE] [--clouds DIR|none] [--resources DIR] [--no-gl] SCRIPT\n"
    "  --no-gl  draw on the null device: no OpenGL, and \"png\" fails\n"
    "  png PATH writes the last frame; a relative PATH is taken from the current folder\n";

// from_chars takes no leading space or plus sign and stops at the first character that does not
// fit, so the whole text must be used up: "640" passes, while "640px", "+640", "" and "0" do not.
// A number too big for int is reported through ec.
std::optional<int> parsePositive(const std::string& text, int limit) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value <= 0 || value > limit) return std::nullopt;
    return value;
}

ParseResult parseOptions(int argc, char** argv, RunOptions& options, std::string& error) {
    bool haveScript = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") return ParseResult::Help;
        if (arg == "--no-gl") {
            options.pictures = false;
            continue;
        }
        const bool takesValue = arg == "--size" || arg == "--events" || arg == "--clouds" || arg == "--resources";
        if (takesValue) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return ParseResult::Error;
            }
            // The next argument is taken as the value whatever it looks like, even if it starts
            // with a dash. A repeated option overwrites the earlier value.
            const std::string value = argv[++i];
            if (arg == "--size") {
                // Splits at the first 'x': "640x480" gives 640 and 480, while "640x480x2" leaves
                // "480x2" for the height and is refused.
                const std::size_t x = value.find('x');
                const auto w = x == std::string::npos ? std::nullopt : parsePositive(value.substr(0, x), kMaxPixels);
                const auto h = x == std::string::npos ? std::nullopt : parsePositive(value.substr(x + 1), kMaxPixels);
                if (!w || !h) {
                    error = "--size wants WxH in pixels, not \"" + value + "\"";
                    return ParseResult::Error;
                }
                options.width = w;
                options.height = h;
            } else if (arg == "--events") {
                // An empty name already stands for standard output in RunOptions, so it is not
                // accepted as a file.
                if (value.empty()) {
                    error = "--events needs a file name";
                    return ParseResult::Error;
                }
                options.eventsFile = value;
            } else if (arg == "--clouds") {
                options.clouds = value;
            } else {
                options.resources = value;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return ParseResult::Error;
        } else if (haveScript) {
            error = "one script only";
            return ParseResult::Error;
        } else {
            options.script = arg;
            haveScript = true;
        }
    }
    if (!haveScript) {
        error = "no script given";
        return ParseResult::Error;
    }
    return ParseResult::Run;
}
