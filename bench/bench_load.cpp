// One load of an alkane of 128 to 512 atoms into the plug-in as a host makes it: "setsmiles"
// on the engine's null device, with the shipped cloud meshes, in balls and sticks. Load
// times the command alone; LoadThenCloudFrame times the load and the first frame drawn in
// "showclouds" after it, where the cloud copies are made. Counters: the host vertex buffers
// held after the load and the resident memory then. The whole process's peak is measured from
// outside, with orvex-run (see the README).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ThisProcess.h"
#include "engine/Engine.h"
#include "engine/PluginLoader.h"
#include "engine/Session.h"
#include "engine/Utf16.h"

namespace {

// CkH2k+2 has 3k + 2 atoms.
std::string alkane(int atoms) { return std::string(static_cast<std::size_t>((atoms - 2) / 3), 'C'); }

void load(benchmark::State& state, bool cloudFrame) {
    vireo::Engine& engine = vireo::Engine::instance();
    engine.reset();
    engine.owner().setProperty("clouds", vireo::utf8ToUtf16((here() / "assets" / "clouds").string() + "/"));
    vireo::PluginLoader loader;
    if (!loader.load((here() / "liborvex.so").string())) {
        state.SkipWithError(("cannot load the plug-in: " + loader.error()).c_str());
        return;
    }
    auto session = std::make_unique<vireo::Session>(loader);
    std::string error;
    if (!session->start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string smiles = alkane(static_cast<int>(state.range(0)));
    std::size_t buffers = 0;
    double resident = 0.0;
    for (auto _ : state) {
        session->command("setsmiles", smiles);
        if (cloudFrame) {
            session->command("showclouds", "");
            session->frame();
        }
        state.PauseTiming();
        buffers = engine.renderer().buffers().count();
        resident = residentMegabytes();
        session->command("ballandstics", "");
        session->command("deleteatom", "0");
        state.ResumeTiming();
    }
    state.counters["atoms"] = static_cast<double>(3 * ((state.range(0) - 2) / 3) + 2);
    state.counters["host_buffers"] = static_cast<double>(buffers);
    state.counters["resident_MB"] = resident;
    session->stop();
    session.reset();
    engine.reset();
}

void Load(benchmark::State& state) { load(state, false); }
void LoadThenCloudFrame(benchmark::State& state) { load(state, true); }

BENCHMARK(Load)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadThenCloudFrame)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
