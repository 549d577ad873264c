// What the SMILES and molfile fuzz targets check of a graph a reader accepted: it goes on
// through the Kekulisation and the plan, and an accepted plan keeps what the builder relies
// on. A broken promise aborts.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "io/Kekulisation.h"
#include "io/LargestPart.h"
#include "io/StructurePlan.h"

namespace fuzzing {

inline void check(bool condition) {
    if (!condition) std::abort();
}

inline void checkGraph(MoleculeGraph& graph) {
    for (const GraphBond& bond : graph.bonds) {
        check(bond.a >= 0 && bond.b >= 0 && bond.a != bond.b);
        check(static_cast<std::size_t>(bond.a) < graph.atoms.size() && static_cast<std::size_t>(bond.b) < graph.atoms.size());
        check(bond.order >= 1 && bond.order <= 3);
    }
    // Several parts go on as the importer takes them: the largest alone.
    std::string leftOut;
    check(keepLargestPart(graph, leftOut) == !leftOut.empty());
    std::string problem;
    if (!kekulise(graph, problem)) {
        check(!problem.empty());
        return;
    }
    StructurePlan plan;
    if (!planStructure(graph, plan, problem)) {
        check(!problem.empty());
        return;
    }
    // Every atom made exactly once, each after its parent.
    std::vector<int> made(plan.atoms.size(), 0);
    for (const PlanStep& step : plan.steps) {
        if (step.kind == PlanStep::Kind::Atom) {
            check(step.parent < 0 || made[step.parent] == 1);
            ++made[step.atom];
            continue;
        }
        const PlannedRing& ring = plan.rings.at(step.ring);
        check(ring.chain.size() >= 3 && ring.chain.size() <= 8 && ring.orders.size() == ring.chain.size());
        check(ring.target < 0 || made[ring.target] == 1);
        for (std::size_t k = 0; k < ring.chain.size(); ++k) {
            if (ring.fused && (k == 0 || k + 1 == ring.chain.size())) {
                check(made[ring.chain[k]] == 1);
            } else {
                ++made[ring.chain[k]];
            }
        }
    }
    for (int count : made) check(count == 1);
}

}  // namespace fuzzing
