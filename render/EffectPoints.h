// The four screen points beside each link along which the side arrows of the effects
// style run.
#pragma once

class AtomNode;

// Projects, with the world transform now in force (the atom's world), the points (0, 3, 0),
// (−len, 3, 0), (0, −3, 0) and (−len, −3, 0) of the atom's frame into screenPoints, where
// len is the link length. Nothing without a camera.
void UpdateEffectPoints(AtomNode* atom);
