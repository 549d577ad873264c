// Frames per second of the whole picture: the plug-in (liborvex.so beside this program)
// draws a molecule built with its own commands on the OpenGL device (Mesa's software
// renderer here) at the default 574 × 423 pixels. Each frame is read back, so that the
// driver has finished it before the next one starts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/Engine.h"
#include "engine/PluginLoader.h"
#include "engine/Session.h"

namespace fs = std::filesystem;

namespace {

fs::path pluginPath() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return (error ? fs::current_path() : self.parent_path()) / "liborvex.so";
}

// An alkane-like chain: carbons ceil(n / 3) long, filled up with hydrogens until there are n
// atoms. The chain's carbons keep the indices 0, 1, ... while hydrogens are added.
void buildChain(vireo::Session& session, int atoms) {
    const int carbons = (atoms + 2) / 3;
    session.command("addatom", "-1:5");
    for (int i = 1; i < carbons; ++i) session.command("addatom", std::to_string(i - 1) + ":5");
    int count = carbons;
    for (int i = 0; i < carbons && count < atoms; ++i) {
        const int room = (i == 0 || i == carbons - 1) ? 3 : 2;
        for (int h = 0; h < room && count < atoms; ++h, ++count) session.command("addatom", std::to_string(i) + ":0");
    }
}

void frames(benchmark::State& state, const char* style) {
    vireo::Engine& engine = vireo::Engine::instance();
    engine.reset();
    std::string error;
    if (!engine.enablePictures(&error)) {
        state.SkipWithError(("no OpenGL through EGL: " + error).c_str());
        return;
    }
    {
        vireo::PluginLoader loader;
        if (!loader.load(pluginPath().string())) {
            state.SkipWithError(("cannot load the plug-in: " + loader.error()).c_str());
        } else {
            vireo::Session session(loader);
            if (!session.start(error)) {
                state.SkipWithError(error.c_str());
            } else {
                const int atoms = static_cast<int>(state.range(0));
                buildChain(session, atoms);
                session.command(style, "");
                session.command("fit", "");
                for (auto _ : state) {
                    session.frame();
                    benchmark::DoNotOptimize(engine.readPixels());
                }
                state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
                state.counters["atoms"] = atoms;
            }
            session.stop();
        }
    }
    engine.reset();
}

void BM_BallsAndSticks(benchmark::State& state) { frames(state, "ballandstics"); }
void BM_WireFrame(benchmark::State& state) { frames(state, "wireframe"); }

BENCHMARK(BM_BallsAndSticks)->Arg(20)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WireFrame)->Arg(20)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
