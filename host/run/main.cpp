// orvex-run: hosts the plug-in without a window and runs a script of commands, frames and
// pointer input. ORVEX_PLUGIN=PATH loads another plug-in library than liborvex.so beside
// the executable (the tests' stand-in plug-in).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "engine/Engine.h"
#include "engine/PluginLoader.h"
#include "engine/Session.h"
#include "engine/Utf16.h"
#include "run/Options.h"
#include "run/Runner.h"
#include "run/Script.h"

namespace fs = std::filesystem;

namespace {

// Reads the link Linux keeps to the running executable. If that fails, the current folder stands
// in, and passing error again keeps current_path from throwing.
fs::path executableFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path(error) : self.parent_path();
}

int fail(const std::string& message) {
    std::cerr << "orvex-run: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    RunOptions options;
    std::string error;
    // Exit status 2 marks a bad command line, 1 a run that failed, 0 the help text or a script
    // carried out to its end.
    switch (parseOptions(argc, argv, options, error)) {
        case ParseResult::Help: std::cout << kUsage; return 0;
        case ParseResult::Error: std::cerr << "orvex-run: " << error << "\n" << kUsage; return 2;
        case ParseResult::Run: break;
    }

    std::ifstream script(options.script, std::ios::binary);
    if (!script) return fail("cannot read " + options.script);

    vireo::Engine& engine = vireo::Engine::instance();
    // The height is read whenever a width is set, so the option parser has to set both together.
    if (options.width) engine.setViewportSize(*options.width, *options.height);

    // Pictures come before the plug-in object: its fonts are made with it.
    std::string picturesOff;
    // Missing OpenGL is only a warning: the script still runs, and picturesOff becomes the reason
    // a png directive gives when it fails.
    if (!options.pictures) {
        picturesOff = "pictures are off (--no-gl)";
    } else if (!engine.enablePictures(&error)) {
        picturesOff = "OpenGL is unavailable (" + error + ")";
        std::cerr << "orvex-run: warning: " << picturesOff << "; drawing on the null device\n";
    }

    std::FILE* events = stdout;
    if (!options.eventsFile.empty()) {
        events = std::fopen(options.eventsFile.c_str(), "w");
        if (events == nullptr) return fail("cannot write " + options.eventsFile);
    }
    engine.events().setOutput(events);
    engine.events().setKeepLines(false);

    // Without the option, resources are looked up beside the script. A bare script name such as
    // "demo.txt" has an empty parent path, hence the ".".
    fs::path resources = options.resources ? fs::path(*options.resources) : fs::path(options.script).parent_path();
    engine.resources().setRoot(resources.empty() ? fs::path(".") : resources);

    const fs::path here = executableFolder();
    std::string clouds = options.clouds.value_or((here / "assets" / "clouds").string());
    if (clouds != "none") {
        // The plug-in appends file names to the folder as it stands.
        if (clouds.empty() || clouds.back() != '/') clouds += '/';
        engine.owner().setProperty("clouds", vireo::utf8ToUtf16(clouds));
    }

    const char* pluginOverride = std::getenv("ORVEX_PLUGIN");
    // An empty ORVEX_PLUGIN counts as unset.
    const std::string pluginPath =
        pluginOverride != nullptr && *pluginOverride != '\0' ? pluginOverride : (here / "liborvex.so").string();

    int status = 0;
    {
        // Declared before the session, so the session is destroyed first, while the loader it was
        // given still exists.
        vireo::PluginLoader loader;
        if (!loader.load(pluginPath)) {
            status = fail("cannot load the plug-in: " + loader.error());
        } else {
            vireo::Session session(loader);
            if (!session.start(error)) {
                status = fail(error);
            } else {
                std::string line;
                // Blank and comment lines are counted too, so the number in a message matches the
                // line in the script. The first line that fails ends the run.
                for (int number = 1; std::getline(script, line); ++number) {
                    Directive directive;
                    if (!parseDirective(line, directive, error) || !runDirective(session, directive, picturesOff, error)) {
                        std::cerr << options.script << ":" << number << ": " << error << "\n";
                        status = 1;
                        break;
                    }
                }
            }
            // Reached after a failed start as well as after the script, while the loader and the
            // pictures are still there.
            session.stop();
        }
    }
    // After the plug-in object, whose fonts draw in the pictures' context.
    engine.disablePictures();

    // Detached before the file is closed, so the engine's event log never holds a closed stream.
    // stdout was not opened here and stays open.
    engine.events().setOutput(nullptr);
    if (events != stdout) std::fclose(events);
    return status;
}
