// What the window knows of the molecule, read from the plug-in's events: whether it changed
// since the last save or load, and what the selection says of link order and charge.
#pragma once
#include <optional>
#include <string>

namespace orvex::desktop {

class MoleculeState {
public:
    enum class Charge { Negative, Neutral, Positive };

    struct Update {
        bool changed = false;           // the molecule's structure changed
        std::optional<int> warning;     // an edit was refused
        bool selectionChanged = false;  // link order or charge of the selection changed
    };

    Update feed(const std::string& line);

    bool modified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }
    // The selected link's order (0..3), when a link was selected last.
    std::optional<int> selectedLinkOrder() const { return linkOrder_; }
    std::optional<Charge> selectedCharge() const { return charge_; }
    void clearSelection();

private:
    bool modified_ = false;
    std::optional<int> linkOrder_;
    std::optional<Charge> charge_;
};

}  // namespace orvex::desktop
