// Rescaling a link to the length a view style asks for.
#pragma once

class AtomNode;

// The larger of the two sizes for the full model (style 4), linkLength for every other
// style; ring atoms count as carbon-sized. Only the length of localOffset changes, and only
// for the children that have a template direction (the first five within the parent's
// direction count, and always the sixth).
void refitLinkLength(AtomNode* atom, int style);
