// Writes the libFuzzer dictionary of the command fuzzer: every name of the plug-in's own
// command table, ended by the zero byte that ends a name the script reads from its input.
#include <cstdio>

#include "plugin/CommandInterface.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DICTIONARY\n", argv[0]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "# The command names of the plug-in's table, generated at build time.\n");
    for (std::size_t i = 0; const char* name = commandName(i); ++i)
        std::fprintf(out, "command_%zu=\"%s\\x00\"\n", i, name);
    return std::fclose(out) == 0 ? 0 : 1;
}
