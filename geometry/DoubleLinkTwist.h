// The turn of an atom whose incoming link is double or triple: such links are not
// scanned but twisted so that cumulated double links stand crosswise.
#pragma once

class AtomNode;

// 0 or 1.57. The atom must have a parent.
float doubleLinkTwist(AtomNode* atom);
