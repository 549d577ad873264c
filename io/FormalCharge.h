// The charge an element code stands for by itself, beside the atom's own charge field:
// what the exchange formats write as the formal charge.
#pragma once

// code 8 (O-) is -1; code 42 (nitrogen of valence 2 or 4) is +1 with four bond units and -1
// with two; code 43 (oxygen of valence 3) is +1 with three; a proton is +1 when it stands
// alone; on a parent it gives the parent +1 instead (ammonium, oxonium), which the caller
// adds. bondUnits are the atom's links without its protons.
int codeCharge(int code, int bondUnits, bool hasParent);
