// SMILES to 3D coordinates: reading, planning, building with the editing operations (the
// trial and the real build) and the molfile export, for alkanes and a branched alkane of
// about 20, 50, 100 and 200 atoms with their hydrogens. bench/compare_import.sh times the
// same molecules through orvex-run beside RDKit and Open Babel. NciSet imports every SMILES
// of the NCI set of rdkit-data, relief included (bench/import_survey.py counts what it builds).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "io/MoleculeImport.h"
#include "io/MolfileExport.h"
#include "model/MoleculeScene.h"
#include "model/PointerTracker.h"

namespace {

// CkH2k+2 has 3k + 2 atoms.
int carbonsFor(int atoms) { return (atoms - 2) / 3; }

std::string chain(int carbons) { return std::string(static_cast<std::size_t>(carbons), 'C'); }

// A methyl on every second carbon of the main chain.
std::string branched(int carbons) {
    std::string smiles = "C";
    int used = 1;
    while (used < carbons) {
        if (used + 2 <= carbons) {
            smiles += "C(C)";
            used += 2;
        } else {
            smiles += "C";
            ++used;
        }
    }
    return smiles;
}

void run(benchmark::State& state, const std::string& smiles) {
    PointerTracker tracker;
    MoleculeScene scene{&tracker};
    std::string text;
    for (auto _ : state) {
        if (!importSmiles(&scene, smiles) || !molfileText(&scene, "b", text)) {
            state.SkipWithError("the molecule was not built");
            return;
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["atoms"] = static_cast<double>(3 * carbonsFor(static_cast<int>(state.range(0))) + 2);
}

void Alkane(benchmark::State& state) { run(state, chain(carbonsFor(static_cast<int>(state.range(0))))); }
void BranchedAlkane(benchmark::State& state) { run(state, branched(carbonsFor(static_cast<int>(state.range(0))))); }

// The time per molecule, refused ones included (a refusal costs little).
void NciSet(benchmark::State& state) {
    std::ifstream in("/usr/share/RDKit/Data/NCI/first_5K.smi");
    std::vector<std::string> set;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string smiles;
        if (fields >> smiles) set.push_back(smiles);
    }
    if (set.empty()) {
        state.SkipWithError("the NCI set of rdkit-data is not installed");
        return;
    }
    PointerTracker tracker;
    MoleculeScene scene{&tracker};
    std::size_t built = 0;
    for (auto _ : state) {
        built = 0;
        for (const std::string& smiles : set) built += importSmiles(&scene, smiles) ? 1 : 0;
    }
    state.counters["molecules"] = static_cast<double>(set.size());
    state.counters["built"] = static_cast<double>(built);
    state.counters["per_molecule"] = benchmark::Counter(static_cast<double>(set.size()),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

BENCHMARK(NciSet)->Unit(benchmark::kMillisecond);
BENCHMARK(Alkane)->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BranchedAlkane)->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
