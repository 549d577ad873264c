// Select-mode clicks: toggling the selection of the atom or link under the pointer.
#pragma once

class AtomNode;
class MoleculeScene;

// By the node's hoverPart. A link: a selected one is un-selected; otherwise it replaces
// the selected link and gets the pending link order, or, with none pending, is reported
// ("selectlink" with its order as "%.2f"). An atom (part 1; not a ring-closing node nor a
// stand-in of a fused ring): a selected one is un-selected ("noselected" when none is
// left); an unselected one is selected ("selectcharge") only with charge mode 0; then,
// with charge labels shown, charge mode 1 or 2 steps its charge.
void selectClick(MoleculeScene* scene, AtomNode* node);

// "deselect": un-selects the first selected link in pre-order, if any.
void deselectLink(MoleculeScene* scene);
