// What the window knows of the molecule, read from the plug-in's events: whether it changed
// since the last save or load, the history's steps each way, the atom count, and what the
// selection says of link order and charge.
#pragma once
#include <optional>
#include <string>

namespace orvex::ui {

class MoleculeState {
public:
    enum class Charge { Negative, Neutral, Positive };

    struct Update {
        bool changed = false;           // the molecule's structure changed
        std::optional<int> warning;     // an edit was refused
        bool selectionChanged = false;  // link order or charge of the selection changed
        bool historyChanged = false;    // an "onHistory" came: steps, atoms, the modified mark
        std::optional<std::string> leftOut;  // an import built the largest part: what it left out
    };

    Update feed(const std::string& line);

    // While on, "onHistory" answers the window's own "undo", "redo" or "gethistory": a move
    // along the history, no new step.
    void setMoving(bool moving) { moving_ = moving; }

    // Undoing back to the saved state clears the mark again; redoing to it as well.
    bool modified() const { return dirty_ || !savedAt_ || undo_ != *savedAt_; }
    // false: the present state is the saved one (call once the history is known, after a
    // silent edit through "gethistory"); true: unsaved until the next save, whatever undo does.
    void setModified(bool modified);
    int undoSteps() const { return undo_; }
    int redoSteps() const { return redo_; }
    int atoms() const { return atoms_; }

    // The selected link's order (0..3), when a link was selected last.
    std::optional<int> selectedLinkOrder() const { return linkOrder_; }
    std::optional<Charge> selectedCharge() const { return charge_; }
    // A link order command changed the selected link (its "onLinkChanged" names no selection).
    void setSelectedLinkOrder(int order) { linkOrder_ = order; }
    bool hasSelection() const { return linkOrder_ || charge_; }
    void clearSelection();

private:
    void takeHistory(int undo, int redo, int atoms);

    bool dirty_ = false;  // a structure event whose step is not told yet
    bool moving_ = false;
    int undo_ = 0, redo_ = 0, atoms_ = 0;
    std::optional<int> savedAt_ = 0;  // the undo count of the saved state; none once it is gone
    std::optional<int> linkOrder_;
    std::optional<Charge> charge_;
};

}  // namespace orvex::ui
