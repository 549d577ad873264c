// Turning an atom's frame, and with it its whole subtree, about its incoming link.
#pragma once

class AtomNode;

// localRotation = (fromBase ? baseRotation : localRotation) · rotation by angle about +x,
// normalised. The atom's own position does not change.
void rotateAboutLink(AtomNode* atom, float angle, bool fromBase);
