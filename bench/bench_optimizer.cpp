// The cost of growing a molecule: one addition (placement, world refresh and the
// optimiser's pass) and one optimiser pass alone, for alkanes of 20 to 200 atoms built
// atom by atom, as a chain and as a branched tree.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "geometry/Optimizer.h"
#include "model/AddAtom.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/PointerTracker.h"

namespace {

constexpr int Hydrogen = 0;
constexpr int Carbon = 5;

enum class Shape { Chain, Branched };

struct Molecule {
    PointerTracker tracker;
    MoleculeScene scene{nullptr, &tracker};
    AtomNode* open = nullptr;  // the carbon that takes the next hydrogen
    int atoms = 0;
};

// The carbons first, each on the previous one (chain) or two on every carbon (branched),
// then the hydrogens carbon by carbon, until the molecule has `atoms` atoms: an alkane
// CkH2k+2 with k = atoms / 3, short of its last hydrogens when atoms is not 3k + 2.
std::unique_ptr<Molecule> build(Shape shape, int atoms) {
    auto m = std::make_unique<Molecule>();
    const int carbons = atoms / 3;
    std::vector<AtomNode*> chain{addAtom(&m->scene, nullptr, Carbon, nullptr, false)};
    for (int i = 1; i < carbons; ++i) {
        AtomNode* parent = shape == Shape::Chain ? chain.back() : chain[(i - 1) / 2];
        chain.push_back(addAtom(&m->scene, parent, Carbon, nullptr, false));
    }
    m->atoms = carbons;
    for (AtomNode* carbon : chain) {
        m->open = carbon;
        while (m->atoms < atoms && addAtom(&m->scene, carbon, Hydrogen, nullptr, false)) ++m->atoms;
        if (m->atoms == atoms) break;
    }
    return m;
}

void addOneAtom(benchmark::State& state, Shape shape) {
    const int atoms = static_cast<int>(state.range(0));
    std::unique_ptr<Molecule> m = build(shape, atoms - 1);
    AtomNode* parent = m->open;
    const AtomRecord record = parent->record;
    for (auto _ : state) {
        AtomNode* added = addAtom(&m->scene, parent, Hydrogen, nullptr, false);
        benchmark::DoNotOptimize(added);
        state.PauseTiming();
        if (added) {
            parent->children.pop_back();
            delete added;
            parent->record = record;
        }
        state.ResumeTiming();
    }
    state.counters["atoms"] = atoms;
}

void optimizeOnce(benchmark::State& state, Shape shape) {
    const int atoms = static_cast<int>(state.range(0));
    std::unique_ptr<Molecule> m = build(shape, atoms);
    for (auto _ : state) optimizeStructure(&m->scene, false);
    state.counters["atoms"] = m->atoms;
}

void BM_AddAtomChain(benchmark::State& state) { addOneAtom(state, Shape::Chain); }
void BM_AddAtomBranched(benchmark::State& state) { addOneAtom(state, Shape::Branched); }
void BM_OptimizeChain(benchmark::State& state) { optimizeOnce(state, Shape::Chain); }
void BM_OptimizeBranched(benchmark::State& state) { optimizeOnce(state, Shape::Branched); }

}  // namespace

BENCHMARK(BM_AddAtomChain)->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddAtomBranched)->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimizeChain)->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimizeBranched)->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
