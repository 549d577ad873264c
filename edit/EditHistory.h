// Undo and redo: the molecule as it was before each edit, newest last.
#pragma once
#include <cstddef>
#include <deque>
#include <optional>

#include "edit/MoleculeSnapshot.h"

class MoleculeScene;

class EditHistory {
public:
    // Undo steps kept; the oldest goes first. Redo steps come only from undone ones.
    static constexpr std::size_t Depth = 200;

    // Around an operation that may change the molecule: the state before it becomes a step
    // when the molecule afterwards differs, and what could be redone is then dropped.
    // endEdit tells whether a step was taken.
    void beginEdit(const MoleculeScene& scene);
    bool endEdit(const MoleculeScene& scene);

    // A drag changes the molecule move by move but makes one step: the state at its first
    // move, compared with the state at its end. endDrag tells whether a step was taken.
    void dragMoved(const MoleculeScene& scene);
    bool endDrag(const MoleculeScene& scene);

    // False, with nothing changed, when there is no step to take back or re-apply. A drag
    // still open is ended first (endDrag).
    bool undo(MoleculeScene& scene);
    bool redo(MoleculeScene& scene);

    std::size_t undoCount() const { return undo_.size(); }
    std::size_t redoCount() const { return redo_.size(); }
    std::size_t bytes() const;  // what the kept snapshots hold

private:
    bool pushIfChanged(MoleculeSnapshot before, const MoleculeSnapshot& after);
    bool step(std::deque<MoleculeSnapshot>& from, std::deque<MoleculeSnapshot>& to, MoleculeScene& scene);

    std::deque<MoleculeSnapshot> undo_;
    std::deque<MoleculeSnapshot> redo_;
    std::optional<MoleculeSnapshot> before_;
    std::optional<MoleculeSnapshot> dragStart_;
};
