// The cost of growing a molecule, with the reference optimiser pass and the fast one side
// by side (the same molecules; the results are the same bits): one addition (placement,
// world refresh and the pass), one pass alone, for alkanes of 20 to 512 atoms built atom
// by atom as a chain and as a branched tree; the 512-atom chain loaded by "setxml"; and the
// 512-atom chain built atom by atom.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/ReferenceSwitch.h"
#include "edit/AddAtom.h"
#include "geometry/Optimizer.h"
#include "io/MoleculeXml.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/PointerTracker.h"

namespace {

constexpr int Hydrogen = 0;
constexpr int Carbon = 5;

enum class Shape { Chain, Branched };

struct Molecule {
    PointerTracker tracker;
    MoleculeScene scene{&tracker};
    AtomNode* open = nullptr;  // the carbon that takes the next hydrogen
    int atoms = 0;
};

// The optimiser the timed part runs; set up with the fast one, which gives the same bits.
class Choice {
public:
    explicit Choice(bool reference) { useReferenceOptimizer = reference; }
    ~Choice() { useReferenceOptimizer = false; }
};

// The carbons first, each on the previous one (chain) or two on every carbon (branched),
// then the hydrogens carbon by carbon, until the molecule has `atoms` atoms: an alkane
// CkH2k+2 with k = atoms / 3, short of its last hydrogens when atoms is not 3k + 2.
std::unique_ptr<Molecule> build(Shape shape, int atoms) {
    auto m = std::make_unique<Molecule>();
    const int carbons = atoms / 3;
    std::vector<AtomNode*> chain{addAtom(&m->scene, nullptr, Carbon, false)};
    for (int i = 1; i < carbons; ++i) {
        AtomNode* parent = shape == Shape::Chain ? chain.back() : chain[(i - 1) / 2];
        chain.push_back(addAtom(&m->scene, parent, Carbon, false));
    }
    m->atoms = carbons;
    for (AtomNode* carbon : chain) {
        m->open = carbon;
        while (m->atoms < atoms && addAtom(&m->scene, carbon, Hydrogen, false)) ++m->atoms;
        if (m->atoms == atoms) break;
    }
    return m;
}

void addOneAtom(benchmark::State& state, Shape shape, bool reference) {
    const int atoms = static_cast<int>(state.range(0));
    std::unique_ptr<Molecule> m = build(shape, atoms - 1);
    AtomNode* parent = m->open;
    const AtomRecord record = parent->record;
    const Choice choice(reference);
    for (auto _ : state) {
        AtomNode* added = addAtom(&m->scene, parent, Hydrogen, false);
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

void optimizeOnce(benchmark::State& state, Shape shape, bool reference) {
    const int atoms = static_cast<int>(state.range(0));
    std::unique_ptr<Molecule> m = build(shape, atoms);
    const Choice choice(reference);
    for (auto _ : state) optimizeStructure(&m->scene, false);
    state.counters["atoms"] = m->atoms;
}

// The alkane CkH2k+2 as nested atom elements: the chain, each carbon with its hydrogens.
std::string alkaneXml(int carbons) {
    std::string text = "<molecule>";
    for (int i = 0; i < carbons; ++i) {
        text += "<atom type=\"c\">";
        const int hydrogens = (i == 0 || i + 1 == carbons) ? 3 : 2;
        for (int h = 0; h < hydrogens; ++h) text += "<atom type=\"h\"/>";
    }
    for (int i = 0; i < carbons; ++i) text += "</atom>";
    return text + "</molecule>";
}

void loadXml(benchmark::State& state, bool reference) {
    const int carbons = (static_cast<int>(state.range(0)) - 2) / 3;
    const std::string text = alkaneXml(carbons);
    PointerTracker tracker;
    MoleculeScene scene(&tracker);
    const Choice choice(reference);
    for (auto _ : state) readMoleculeXml(&scene, text.c_str());
    state.counters["atoms"] = 3 * carbons + 2;
}

void buildAtomByAtom(benchmark::State& state, Shape shape, bool reference) {
    const int atoms = static_cast<int>(state.range(0));
    const Choice choice(reference);
    for (auto _ : state) {
        std::unique_ptr<Molecule> m = build(shape, atoms);
        benchmark::DoNotOptimize(m->atoms);
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
    state.counters["atoms"] = atoms;
}

void BM_AddAtomChainReference(benchmark::State& s) { addOneAtom(s, Shape::Chain, true); }
void BM_AddAtomChainFast(benchmark::State& s) { addOneAtom(s, Shape::Chain, false); }
void BM_AddAtomBranchedReference(benchmark::State& s) { addOneAtom(s, Shape::Branched, true); }
void BM_AddAtomBranchedFast(benchmark::State& s) { addOneAtom(s, Shape::Branched, false); }
void BM_OptimizeChainReference(benchmark::State& s) { optimizeOnce(s, Shape::Chain, true); }
void BM_OptimizeChainFast(benchmark::State& s) { optimizeOnce(s, Shape::Chain, false); }
void BM_OptimizeBranchedReference(benchmark::State& s) { optimizeOnce(s, Shape::Branched, true); }
void BM_OptimizeBranchedFast(benchmark::State& s) { optimizeOnce(s, Shape::Branched, false); }
void BM_SetXmlChainReference(benchmark::State& s) { loadXml(s, true); }
void BM_SetXmlChainFast(benchmark::State& s) { loadXml(s, false); }
void BM_AtomByAtomChainReference(benchmark::State& s) { buildAtomByAtom(s, Shape::Chain, true); }
void BM_AtomByAtomChainFast(benchmark::State& s) { buildAtomByAtom(s, Shape::Chain, false); }
void BM_AtomByAtomBranchedReference(benchmark::State& s) { buildAtomByAtom(s, Shape::Branched, true); }
void BM_AtomByAtomBranchedFast(benchmark::State& s) { buildAtomByAtom(s, Shape::Branched, false); }

#define SIZES Arg(20)->Arg(50)->Arg(100)->Arg(200)->Arg(512)->Unit(benchmark::kMillisecond)

BENCHMARK(BM_AddAtomChainReference)->SIZES;
BENCHMARK(BM_AddAtomChainFast)->SIZES;
BENCHMARK(BM_AddAtomBranchedReference)->SIZES;
BENCHMARK(BM_AddAtomBranchedFast)->SIZES;
BENCHMARK(BM_OptimizeChainReference)->SIZES;
BENCHMARK(BM_OptimizeChainFast)->SIZES;
BENCHMARK(BM_OptimizeBranchedReference)->SIZES;
BENCHMARK(BM_OptimizeBranchedFast)->SIZES;
BENCHMARK(BM_SetXmlChainReference)->Arg(20)->Arg(100)->Arg(200)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetXmlChainFast)->Arg(20)->Arg(100)->Arg(200)->Arg(512)->Unit(benchmark::kMillisecond);
// The reference takes minutes at 512 atoms: timed once.
BENCHMARK(BM_AtomByAtomChainReference)->Arg(20)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtomByAtomChainReference)->Arg(512)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtomByAtomChainFast)->Arg(20)->Arg(100)->Arg(200)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtomByAtomBranchedReference)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtomByAtomBranchedFast)->Arg(200)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
