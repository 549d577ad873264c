// orvex-run's command line.
#pragma once
#include <optional>
#include <string>

struct RunOptions {
    std::optional<int> width, height;
    std::string eventsFile;               // empty: standard output
    std::optional<std::string> clouds;    // unset: the shipped folder; "none": no property
    std::optional<std::string> resources; // unset: the script's folder
    bool pictures = true;                 // --no-gl: the null device, no pictures
    std::string script;
};

// Larger pictures than this are surely a typing error.
constexpr int kMaxPixels = 16384;

enum class ParseResult { Run, Help, Error };

extern const char* const kUsage;

// error names what is wrong when the result is Error.
ParseResult parseOptions(int argc, char** argv, RunOptions& options, std::string& error);

// A positive whole number of at most limit, nothing else.
std::optional<int> parsePositive(const std::string& text, int limit);
