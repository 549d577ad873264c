// The highlight of the atom or link under the pointer.
#pragma once

class AtomNode;

// part 1: the atom (Current, under-the-pointer tint; in delete mode the whole branch gets
// DeleteMark); part 2: the link to the parent (Current on the link only). Off clears
// Current on both and puts back the selected or plain tint; hoverPart becomes part, or 0.
void setHover(AtomNode* node, bool on, int part);
