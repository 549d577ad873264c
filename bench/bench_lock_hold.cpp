// How long the plug-in's lock is held by the longest edits a host can send: each command
// runs whole inside the lock, so its time is the hold a draw thread waits out. A molecule
// at the bound (512 atoms: an alkane chain C170H342) is loaded from its file, optimised,
// and has one hydrogen deleted (the optimiser then runs over the rest).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/Engine.h"
#include "model/MoleculeBound.h"
#include "model/MoleculeScene.h"
#include "plugin/EntryPoints.h"
#include "plugin/PluginObject.h"
#include "vireo/Vireo.h"

namespace {

class NoSink final : public ieventsink {
public:
    bool query_interface(const InterfaceId&, void**) override { return false; }
    void post_event(const char*, const char*, va_list) override {}
};

class Host final : public ihostobject {
public:
    bool query_interface(const InterfaceId& id, void** out) override {
        if (!sameId(id, IID_ieventsink)) return false;
        *out = &sink;
        return true;
    }
    NoSink sink;
};

// One plug-in object on the engine's null device, with the bound-sized molecule saved in a
// folder of its own.
struct Bench {
    Bench() {
        vireo::Engine::instance().reset();
        char pattern[] = "/tmp/orvex-bench-XXXXXX";
        if (mkdtemp(pattern)) folder = pattern;
        vireo::Engine::instance().resources().setRoot(folder);
        CreateInstance("zarvoOrvexPlugin", 7, &instance);
        instance->link_host(&host);
        const int carbons = (MaxMoleculeNodes - 2) / 3;
        const std::string h = "<atom type=\"h\"/>";
        std::string text;
        for (int i = 0; i < carbons; ++i) text += "<atom type=\"c\">" + h + h + (i == 0 || i + 1 == carbons ? h : "");
        for (int i = 0; i < carbons; ++i) text += "</atom>";
        command(u"setxml", text);
        vireo::Engine::instance().dialogs().queueAnswer(file());
        command(u"savelib", "");
    }
    ~Bench() {
        DestroyInstance(7);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        vireo::Engine::instance().reset();
    }
    std::string file() const { return (folder / "bound.ovx").string(); }
    void command(const std::u16string& name, const std::string& argument) {
        const std::u16string wide(argument.begin(), argument.end());
        CommandRecord record{name.c_str(), wide.c_str()};
        instance->command(0, &record);
    }
    int nodes() const { return moleculeNodeCount(static_cast<PluginObject*>(instance)->scene); }

    std::filesystem::path folder;
    iplugininstance* instance = nullptr;
    Host host;
};

void BM_LoadAtTheBound(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        vireo::Engine::instance().dialogs().queueAnswer(bench.file());
        bench.command(u"loadlib", "");
    }
    state.counters["nodes"] = bench.nodes();
}

void BM_OptimiseAtTheBound(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) bench.command(u"optimize", "");
    state.counters["nodes"] = bench.nodes();
}

void BM_DeleteOneAtomAtTheBound(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        // The first carbon's first hydrogen, index 1; the next round deletes the next one.
        bench.command(u"deleteatom", "1");
        state.PauseTiming();
        vireo::Engine::instance().dialogs().queueAnswer(bench.file());
        bench.command(u"loadlib", "");
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_LoadAtTheBound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OptimiseAtTheBound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteOneAtomAtTheBound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
