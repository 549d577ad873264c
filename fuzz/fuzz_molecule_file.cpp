// Feeds arbitrary bytes to the molecule file's reader and checker. Besides the sanitizers'
// checks it aborts when an accepted file breaks what the loader relies on: one planned node
// per record, each record used once, children in range, chains of first children.

#include "io/MoleculeFilePlan.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MoleculeFilePlan plan;
    if (!planMoleculeFile(data, size, plan)) return 0;

    const std::size_t records = plan.records.size();
    check(records == size / FileRecordSize && size % FileRecordSize == 0);
    check(plan.nodes.size() == records);
    std::vector<int> used(records, 0);
    for (std::size_t i = 0; i < plan.nodes.size(); ++i) {
        const PlannedNode& node = plan.nodes[i];
        check(node.record >= 0 && static_cast<std::size_t>(node.record) < records);
        ++used[static_cast<std::size_t>(node.record)];
        check((i == 0) == (node.parent < 0));
        check(node.children.size() <= 6);
        check(static_cast<int>(node.children.size()) == plan.records[static_cast<std::size_t>(node.record)].childCount);
        for (int child : node.children) {
            check(child > 0 && static_cast<std::size_t>(child) < plan.nodes.size());
            check(plan.nodes[static_cast<std::size_t>(child)].parent == static_cast<int>(i));
        }
        if (node.hasChain) {
            check(!node.children.empty());
            check(plan.nodes[static_cast<std::size_t>(node.children[0])].make == PlannedNode::Make::Chain);
        }
    }
    for (int count : used) check(count == 1);
    return 0;
}
