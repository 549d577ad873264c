// The drawing side as the model and the file readers ask for it: an atom's cloud choice and
// colours and a view style go to the cloud and view-style code. The plug-in object makes
// its scene's resources as one of these.
#pragma once
#include "render/SceneResources.h"

class DrawingSide final : public SceneResources {
public:
    void selectClouds(AtomNode* atom) override;
    void setViewStyle(MoleculeScene* scene, int style) override;
    void colourClouds(MoleculeScene* scene, AtomNode* atom) override;
};
