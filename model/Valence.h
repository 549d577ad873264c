// Electron bookkeeping of an atom: bond units in use, lone pairs kept, room left, and the
// choice among an element's valence options.
#pragma once

#include "model/AtomRecord.h"

class AtomNode;

// Bond units of a link of this order: 1, 2 or 3 for those orders, 0 for 0, 4 and any
// other value.
int linkWeight(int order);
// The same for the ring-closing link, where order 4 weighs 1.
int closureLinkWeight(int order);

// unpairedElectrons + 2 × (maxLonePairs − lonePairs).
int currentValence(const AtomRecord& record);
// unpairedElectrons + 2 × (maxLonePairs − minLonePairs).
int maximumValence(const AtomRecord& record);

// Bond units in use. Protons take none; a Closure counts for its ring's Start.
int bondCount(AtomNode* node);

// Gives up as many lone pairs as the links (protons included) need and stores the count
// in lonePairs; when even minLonePairs does not suffice, lonePairs is left as it was.
// Returns lonePairs afterwards.
int recountLonePairs(AtomNode* node);

// Bond units the atom can still take; for an element with valence options, the capacity
// of its last option whatever is in use.
int remainingCapacity(AtomNode* node);

// For one more link: sets unpairedElectrons to the valence of the first option that is at
// least bondCount + 1 (compared unsigned). False, with nothing changed, when no option is
// large enough or the atom has none; the addition is then refused.
bool chooseValenceOption(AtomNode* node);
