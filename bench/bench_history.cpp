// The edit history on alkanes of 20 to 200 atoms: what one snapshot of the molecule costs
// to take and to keep (bytes per step), and one "undo" of a step, the whole molecule
// rebuilt from its snapshot, also with the cloud meshes loaded. The meshes of the atoms
// that come back are the next frame's work, not the undo's.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "edit/AddAtom.h"
#include "edit/EditHistory.h"
#include "edit/MoleculeSnapshot.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/PointerTracker.h"
#include "render/CloudMeshes.h"
#include "render/DrawingSide.h"

namespace {

constexpr int Hydrogen = 0;
constexpr int Carbon = 5;

struct Editor {
    PointerTracker tracker;
    DrawingSide resources;  // outlives the scene
    MoleculeScene scene{&tracker};
    EditHistory history;
};

// A zigzag of carbons, then hydrogens wherever they fit, until there are `atoms` atoms.
// With clouds, every link gets its cloud copies from the host's buffers, as in a cloud view.
std::unique_ptr<Editor> alkane(int atoms, bool clouds = false) {
    auto e = std::make_unique<Editor>();
    e->scene.graphics = &e->resources;
    if (clouds) LoadCloudMeshes(&e->scene, ORVEX_CLOUDS_DIR);
    std::vector<AtomNode*> carbons{addAtom(&e->scene, nullptr, Carbon, false)};
    const int wanted = atoms / 3;
    while (static_cast<int>(carbons.size()) < wanted)
        carbons.push_back(addAtom(&e->scene, carbons.back(), Carbon, false));
    int count = wanted;
    for (AtomNode* carbon : carbons)
        while (count < atoms && addAtom(&e->scene, carbon, Hydrogen, false)) ++count;
    return e;
}

void takeSnapshot(benchmark::State& state) {
    std::unique_ptr<Editor> e = alkane(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        MoleculeSnapshot snapshot = MoleculeSnapshot::take(e->scene);
        bytes = snapshot.bytes();
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["bytes_per_step"] = static_cast<double>(bytes);
    state.counters["atoms"] = static_cast<double>(state.range(0));
}

// The step undone: one hydrogen taken off the first carbon.
void undoStep(benchmark::State& state, bool clouds) {
    std::unique_ptr<Editor> e = alkane(static_cast<int>(state.range(0)), clouds);
    AtomNode* carbon = e->scene.root;
    e->history.beginEdit(e->scene);
    AtomNode* last = carbon->children.back();
    carbon->children.pop_back();
    delete last;
    e->history.endEdit(e->scene);
    for (auto _ : state) {
        e->history.undo(e->scene);
        state.PauseTiming();
        e->history.redo(e->scene);
        state.ResumeTiming();
    }
    state.counters["history_bytes"] = static_cast<double>(e->history.bytes());
}

}  // namespace

BENCHMARK(takeSnapshot)->Arg(20)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(undoStep, spheres, false)->Arg(20)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(undoStep, clouds, true)->Arg(200)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
