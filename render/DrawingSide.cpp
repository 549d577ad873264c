/*
 * Forwards the scene's cloud and view-style requests to free functions, so callers need only the
 * base class's virtual methods.
 */
#include "render/DrawingSide.h"

#include "render/CloudColours.h"
#include "render/CloudMeshes.h"
#include "render/ViewStyle.h"

void DrawingSide::selectClouds(AtomNode* atom) { SelectCloudMeshes(atom); }

void DrawingSide::setViewStyle(MoleculeScene* scene, int style) { SetViewStyle(scene, style); }

void DrawingSide::colourClouds(MoleculeScene* scene, AtomNode* atom) { ColourClouds(scene, atom); }
