#include "model/AtomNode.h"

#include <atomic>

#include "model/MoleculeScene.h"
#include "model/SceneGraphics.h"

// The children go first, so that the drawing side hears of a subtree children first.
AtomNode::~AtomNode() {
    destroyChildren();
    if (scene && scene->graphics) scene->graphics->atomGone(meshKey);
}

std::uint64_t AtomNode::nextMeshKey() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}
