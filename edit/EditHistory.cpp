#include "edit/EditHistory.h"

#include <utility>

#include "model/MoleculeScene.h"

void EditHistory::beginEdit(const MoleculeScene& scene) {
    // What a drag still open has turned is a step of its own, before this edit.
    endDrag(scene);
    before_ = MoleculeSnapshot::take(scene);
}

bool EditHistory::endEdit(const MoleculeScene& scene) {
    if (!before_) return false;
    MoleculeSnapshot before = std::move(*before_);
    before_.reset();
    return pushIfChanged(std::move(before), MoleculeSnapshot::take(scene));
}

void EditHistory::dragMoved(const MoleculeScene& scene) {
    if (!dragStart_) dragStart_ = MoleculeSnapshot::take(scene);
}

bool EditHistory::endDrag(const MoleculeScene& scene) {
    if (!dragStart_) return false;
    MoleculeSnapshot start = std::move(*dragStart_);
    dragStart_.reset();
    return pushIfChanged(std::move(start), MoleculeSnapshot::take(scene));
}

bool EditHistory::pushIfChanged(MoleculeSnapshot before, const MoleculeSnapshot& after) {
    if (before.sameMolecule(after)) return false;
    undo_.push_back(std::move(before));
    if (undo_.size() > Depth) undo_.pop_front();
    redo_.clear();
    return true;
}

bool EditHistory::step(std::deque<MoleculeSnapshot>& from, std::deque<MoleculeSnapshot>& to, MoleculeScene& scene) {
    // The open drag ends here, its turn with it: a pointer still down turns nothing more,
    // or its release would be a second step of the same gesture.
    endDrag(scene);
    scene.pivot = nullptr;
    if (from.empty()) return false;
    to.push_back(MoleculeSnapshot::take(scene));
    from.back().restore(scene);
    from.pop_back();
    return true;
}

bool EditHistory::undo(MoleculeScene& scene) { return step(undo_, redo_, scene); }

bool EditHistory::redo(MoleculeScene& scene) { return step(redo_, undo_, scene); }

std::size_t EditHistory::bytes() const {
    std::size_t total = 0;
    for (const MoleculeSnapshot& s : undo_) total += s.bytes();
    for (const MoleculeSnapshot& s : redo_) total += s.bytes();
    return total;
}
