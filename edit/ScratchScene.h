// A molecule built aside: the editing operations run on a scene of its own that shows the
// molecule the way the user's scene does, and the result replaces the user's molecule only
// on commit. A build that is refused part-way is dropped whole, with its events, and the
// user's molecule stays exactly as it was.
#pragma once
#include <memory>

#include "model/EventLog.h"

class MoleculeScene;

class ScratchScene {
public:
    explicit ScratchScene(MoleculeScene* target);
    ~ScratchScene();
    ScratchScene(const ScratchScene&) = delete;
    ScratchScene& operator=(const ScratchScene&) = delete;

    // Build here; its events are kept back until commit.
    MoleculeScene* scene() const { return scratch_.get(); }

    // Whether an operation of the build sent "onWarning": something was refused.
    bool warned() const { return events_.contains("onWarning"); }

    // Deletes the user's molecule (with its events), moves the built one in, then sends
    // the events the build kept back, in their order. The scratch scene is empty after.
    void commit();

private:
    MoleculeScene* target_;
    std::unique_ptr<MoleculeScene> scratch_;
    EventLog events_;
};
