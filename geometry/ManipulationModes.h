// What a drag does to the molecule: turn it (1), move it (2), scale it (4), or turn single
// branches about their links (9). Whole-molecule drags are shown by the scene transform;
// this owns the mode, the "rotate" command and the turn of a branch.
#pragma once
#include <cstdint>

#include "maths/CalQuaternion.h"
#include "model/SceneModes.h"

class MoleculeScene;

// Stores the mode as given: 1 "rtnmode", 2 "trnmode", 4 "sclmode", 9 "bondrtn".
void setManipulationMode(MoleculeScene* scene, int mode);

// "rotate": the turn follows the saved orientation, about the view's fixed axes, and shows
// at once.
void applyRotation(MoleculeScene* scene, const CalQuaternion& q);

// At every pointer move: while links may be turned and a pivot is held, the pivot's single,
// non-ring link turns one degree per pixel of horizontal drag from its placed turn. A
// selected link's atom (or else the pivot) is marked fixed; a double or triple pivot link
// is refused with "onWarning" 2 or 3.
void turnLinkByDrag(MoleculeScene* scene);
