// Drives one plug-in object per input as a host could: every command of the table with
// meaningful and arbitrary arguments, frames, pointer input, viewport changes, property
// notices, dialog answers and files to load. Besides the sanitizers' checks it traps when a
// step leaves the molecule inconsistent. ORVEX_SCRIPT_TRACE=1 prints every step before it
// runs, so that a finding can be written down as a test.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CommandScript.h"

namespace {

// Keeps one input well under a second.
constexpr int MaxSteps = 200;

commandscript::CommandScript& script() {
    static commandscript::CommandScript instance(
        {ORVEX_CLOUDS_DIR, std::getenv("ORVEX_SCRIPT_TRACE") != nullptr ? stderr : nullptr});
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    commandscript::ByteChoices choices(data, size);
    const std::string problem = script().run(choices, MaxSteps);
    if (!problem.empty()) {
        std::fputs(problem.c_str(), stderr);
        __builtin_trap();
    }
    return 0;
}
