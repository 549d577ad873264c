#include "io/MoleculeFile.h"

#include <cstring>
#include <string>
#include <vector>

#include "edit/AddAtom.h"
#include "edit/Deletion.h"
#include "edit/ElementChange.h"
#include "edit/RingBuilder.h"
#include "edit/ScratchScene.h"
#include "geometry/LinkRebuild.h"
#include "geometry/Optimizer.h"
#include "geometry/RingSubstituents.h"
#include "io/FileError.h"
#include "io/FileReplace.h"
#include "io/MoleculeFilePlan.h"
#include "model/AtomNode.h"
#include "model/ElementCodes.h"
#include "model/FitFlags.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "vireo/Vireo.h"

namespace {

int childCount(const AtomNode* node) {
    int count = 0;
    for (const AtomNode* child : node->children)
        if (child) ++count;
    return count;
}

// Whether the ring of atom is fused to a ring other than the one that starts at except.
bool fusedElsewhere(AtomNode* atom, const AtomNode* except) {
    AtomNode* start = ringStart(atom);
    if (start && start != except && fusedOntoParent(start)) return true;
    for (AtomNode* node = start; node; node = firstChild(node)) {
        for (std::size_t i = 1; i < node->children.size(); ++i) {
            const AtomNode* child = node->children[i];
            if (child && child != except && child->state.ringRole == RingRole::Start && fusedOntoParent(child))
                return true;
        }
        if (node->state.ringRole == RingRole::Closure) break;
    }
    return false;
}

// Rings built beyond the original ring click say so, for the loader to build them again.
std::uint8_t ringMark(AtomNode* node) {
    if (node->state.ringRole != RingRole::Start) return RingMark::Fused;
    const std::uint8_t large = node->record.ringSize > 6 ? RingMark::Large : 0;
    if (node->linkedRing) return RingMark::Linked | large;
    if (fusedOntoParent(node) && (fusedElsewhere(node->parent, node) || fusedElsewhere(node, node)))
        return RingMark::FusedAgain | large;
    return RingMark::Fused | large;
}

RingAttach attachFor(std::uint8_t mark) {
    if (mark == RingMark::Linked) return RingAttach::Link;
    return mark == RingMark::FusedAgain ? RingAttach::FuseAgain : RingAttach::Fuse;
}

void appendRecord(std::vector<unsigned char>& bytes, AtomNode* node) {
    FileNodeRecord r;
    r.atom = node->record;
    r.atom.protonBound = 0;  // restored on loading by adding the proton again
    std::memset(r.atom.reserved0, 0, sizeof r.atom.reserved0);
    r.atom.reserved0[0] = ringMark(node);
    std::memset(r.atom.reserved1, 0, sizeof r.atom.reserved1);
    r.childCount = childCount(node);
    r.ringRole = static_cast<std::int32_t>(node->state.ringRole);
    const auto* raw = reinterpret_cast<const unsigned char*>(&r);
    bytes.insert(bytes.end(), raw, raw + FileRecordSize);
}

void appendChildRecords(AtomNode* node, void* context) {
    auto& bytes = *static_cast<std::vector<unsigned char>*>(context);
    for (AtomNode* child : node->children)
        if (child) appendRecord(bytes, child);
}

// Empty when the whole file was read; otherwise why not.
std::string readWholeStream(istream_res* stream, std::vector<unsigned char>& bytes) {
    const int size = stream->size();
    if (size <= 0) return fileProblemWords(FileProblem::EmptyFile);
    constexpr std::size_t MaxSize = MaxFileRecords * FileRecordSize;
    if (static_cast<std::size_t>(size) > MaxSize) return tooLargeWords(MaxSize);
    bytes.resize(static_cast<std::size_t>(size));
    int got = 0;
    if (stream->read_counted(bytes.data(), size, &got) && got == size) return "";
    return fileProblemWords(FileProblem::Unreadable);
}

// Builds the planned tree with the editing operations, in the order the loader's walk
// makes them; it stops at the first node an operation refuses.
class Rebuild {
public:
    Rebuild(MoleculeScene* scene, const MoleculeFilePlan& plan)
        : scene_(scene), plan_(plan), made_(plan.nodes.size(), nullptr) {}

    void run() {
        const PlannedNode& planned = plan_.nodes[0];
        const FileNodeRecord& r = plan_.records[planned.record];
        AtomNode* root = planned.make == PlannedNode::Make::Ring
                             ? buildRingAs(scene_, nullptr, r.atom.ringSize, RingAttach::Fuse)
                             : addAtom(scene_, nullptr, r.atom.element, false);
        if (!root) {
            refused_ = true;
            return;
        }
        made_[0] = root;
        if (planned.make == PlannedNode::Make::Ring) takeChain(0);
        root->record = r.atom;

        std::vector<int> stack{0};
        while (!stack.empty() && !refused_) {
            const int node = stack.back();
            stack.pop_back();
            if (!made_[node]) continue;
            for (int child : plan_.nodes[node].children) makeChild(node, child);
            const std::vector<int>& children = plan_.nodes[node].children;
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
        }
    }

    bool refused() const { return refused_; }

    // Adding a child re-derives the parent's lone pairs (and valence option) for one more
    // single link, before the child's stored order is set; once all are in place, each atom
    // takes its stored record back, keeping the proton byte its proton children set again.
    void restoreRecords() {
        if (refused_) return;
        for (std::size_t i = 0; i < made_.size(); ++i) {
            AtomNode* node = made_[i];
            if (!node) continue;
            const std::uint8_t protonBound = node->record.protonBound;
            node->record = plan_.records[plan_.nodes[i].record].atom;
            node->record.protonBound = protonBound;
            node->record.reserved0[0] = 0;  // the ring mark lives on in the node
        }
    }

private:
    void makeChild(int parent, int child) {
        const PlannedNode& planned = plan_.nodes[child];
        const FileNodeRecord& r = plan_.records[planned.record];
        AtomNode* target = made_[parent];
        switch (planned.make) {
            case PlannedNode::Make::Ring:
                made_[child] = buildRingAs(scene_, target, r.atom.ringSize, attachFor(planned.mark));
                if (made_[child]) takeChain(child);
                break;
            case PlannedNode::Make::Atom:
                made_[child] = addAtom(scene_, target, r.atom.element, false);
                break;
            case PlannedNode::Make::Chain:
                break;  // made with its ring's Start, or missing from it
        }
        AtomNode* node = made_[child];
        if (!node) {
            refused_ = true;
            return;
        }
        node->record = r.atom;
        node->record.linkOrder = 1;
        rebuildLink(node, r.atom.linkOrder, false);
    }

    // Pairs the planned chain below a ring's Start with the nodes the ring builder made.
    void takeChain(int start) {
        int planned = start;
        AtomNode* node = made_[start];
        while (plan_.nodes[planned].hasChain) {
            const int next = plan_.nodes[planned].children[0];
            AtomNode* real = firstChild(node);
            if (!real || real->state.ringRole != plan_.nodes[next].role) return;
            made_[next] = real;
            planned = next;
            node = real;
        }
    }

    MoleculeScene* scene_;
    const MoleculeFilePlan& plan_;
    std::vector<AtomNode*> made_;  // per planned node; null when not made
    bool refused_ = false;
};

// Ring atoms are made as carbons: the element change gives them the look and valence data
// of their stored element.
void takeStoredElement(AtomNode* node, void* context) {
    if (node->state.ringRole == RingRole::None || node->record.element == ElementCode::Carbon) return;
    changeElement(static_cast<MoleculeScene*>(context), node->record.element, node);
}

void placeSubstituentsOfStart(AtomNode* node, void*) {
    if (node->state.ringRole == RingRole::Start && childCount(node) >= 2) placeRingSubstituents(node);
}

}  // namespace

void saveMolecule(MoleculeScene* scene, const char* path) {
    if (!scene || !path) return;
    // A file of no records would load as nothing at all: refused, the old file kept.
    if (!scene->root) return reportFileError(scene, path, FileProblem::EmptyMolecule);
    std::vector<unsigned char> bytes;
    appendRecord(bytes, scene->root);
    walkPreOrder(scene->root, appendChildRecords, &bytes);
    FileProblem problem;
    if (!replaceFile(path, bytes.data(), bytes.size(), &problem)) reportFileError(scene, path, problem);
}

void loadMolecule(MoleculeScene* scene, const char* path) {
    if (!scene || !path) return;
    ireslibrary* library = get_ireslib();
    istream_res* stream = library ? library->open_resource(path) : nullptr;
    if (!stream) return reportFileError(scene, path, unreadableReason(path));
    std::vector<unsigned char> bytes;
    const std::string unread = readWholeStream(stream, bytes);
    stream->end_read();
    library->close_resource(stream);
    if (!unread.empty()) return reportFileError(scene, path, unread);

    MoleculeFilePlan plan;
    if (!planMoleculeFile(bytes.data(), bytes.size(), plan))
        return reportFileError(scene, path, FileProblem::NotAMoleculeFile);

    // Records that each pass their checks can still describe a molecule the valence rules
    // refuse: it is built aside, and only a build nothing refused replaces the molecule.
    ScratchScene scratch(scene);
    MoleculeScene* built = scratch.scene();
    built->loading = 1;
    Rebuild rebuild(built, plan);
    rebuild.run();
    if (!rebuild.refused()) {
        walkPreOrder(built->root, takeStoredElement, built);
        rebuild.restoreRecords();
        walkPreOrder(built->root, placeSubstituentsOfStart, nullptr);
    }
    if (rebuild.refused() || scratch.warned()) return reportFileError(scene, path, FileProblem::RefusedMolecule);

    scene->loading = 1;
    scratch.commit();
    scene->loading = 0;
    optimizeStructure(scene, false);
    scene->fitFlags = FitFlag::Fit;
}
