// Hydrogens through the commands a host sends: "addhydrogens" filling the carbon skeleton
// of a 170-carbon alkane (to 512 atoms), and one addition with automatic hydrogens on a
// 200-atom alkane (a carbon where a hydrogen was, with its own three). Each step is undone
// between rounds, outside the timing.
#include <benchmark/benchmark.h>

#include <string>

#include "PluginFixture.h"
#include "model/MoleculeScene.h"
#include "model/MoleculeBound.h"

namespace {

std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A chain of carbons, each on the last one: node i is carbon i.
void skeleton(PluginFixture& f, int carbons) {
    f.command(u"addatom", u"-1:5");
    for (int i = 1; i < carbons; ++i) f.command(u"addatom", wide(std::to_string(i - 1) + ":5"));
}

void fillSkeleton(benchmark::State& state) {
    PluginFixture f;
    skeleton(f, 170);
    for (auto _ : state) {
        f.command(u"addhydrogens");
        state.PauseTiming();
        if (moleculeNodeCount(f.object->scene) != 512) state.SkipWithError("the alkane is not whole");
        f.command(u"undo");
        state.ResumeTiming();
    }
    state.counters["atoms"] = 512;
}

void automaticAddition(benchmark::State& state) {
    PluginFixture f;
    skeleton(f, 66);
    f.command(u"addhydrogens");  // C66H134: 200 atoms
    f.command(u"autohydrogens", u"1");
    const int before = moleculeNodeCount(f.object->scene);
    // Node 33 is a carbon in the middle of the chain: it gives up a hydrogen to the new one.
    for (auto _ : state) {
        f.command(u"addatom", u"33:5");
        state.PauseTiming();
        if (moleculeNodeCount(f.object->scene) != before + 3) state.SkipWithError("not one methyl more");
        f.command(u"undo");
        state.ResumeTiming();
    }
    state.counters["atoms"] = before;
}

}  // namespace

BENCHMARK(fillSkeleton)->Unit(benchmark::kMillisecond);
BENCHMARK(automaticAddition)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
