// The element table: 44 codes with their display symbol, lower-case name, colour, size,
// electronegativity, orbital block and electron bookkeeping.
#pragma once
#include <string>
#include <vector>

#include "model/AtomRecord.h"
#include "model/NodeState.h"
#include "model/ValenceOption.h"

inline constexpr int ElementCodeCount = 44;

// True for 0..43.
bool isElementCode(int code);

// The label text; "" for the marker atom 41 and for codes outside the table.
const char* elementSymbol(int code);

// The code whose lower-case name this is (first row wins), or -1. An empty name names
// nothing, so chromium and the marker atom cannot be named.
int elementCodeForName(const std::string& lowerName);

// Writes the element's part of a new atom: element, valence fields (lonePairs =
// maxLonePairs), orbitalBlock, electronegativity, size and the whole material (diffuse
// from the colour, emissive (0,0,0,0)). Nothing else is touched. A code outside the table
// leaves both untouched; callers check isElementCode first.
void elementTemplate(int code, AtomRecord& record, NodeState& state);

// Appends the element's valence options in table order; nothing for most elements and
// for codes outside the table.
void elementValenceOptions(int code, std::vector<ValenceOption>& options);
