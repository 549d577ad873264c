// Arbitrary text through the SMILES reader, the Kekulisation and the plan (ExchangeChecks.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "ExchangeChecks.h"
#include "io/SmilesReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MoleculeGraph graph;
    std::string problem;
    if (!readSmiles(std::string(reinterpret_cast<const char*>(data), size), graph, problem)) {
        fuzzing::check(!problem.empty() && graph.atoms.empty());
        return 0;
    }
    fuzzing::checkGraph(graph);
    return 0;
}
