// Text in screen space with the scene's fonts: measuring, drawing, and a shadowed label
// with an optional frame.
#pragma once
#include "d3d8/d3d8types.h"
#include "win32/Rect.h"

class MoleculeScene;

// Font 1 ("Arial" 14), 2 ("Arial" 12) or 3 ("Symbol" 22) made current; text with a black
// shadow one pixel below and right of it, in colour (its alpha forced to 0xFF). Framed: on
// a translucent box with a white outline, sized to the text.
void DrawLabel(MoleculeScene* scene, const char* text, int font, RECT r, D3DCOLOR colour, bool framed);

// With the current font and text colour, its top-left corner 6 pixels above and left of
// the rectangle's centre; nothing without a current font.
void DrawText(MoleculeScene* scene, const char* text, const RECT& r);

// (0, 0, width, height) of the text in the current font; all zeros without one.
RECT MeasureText(MoleculeScene* scene, const char* text);

// Makes font 1, 2 or 3 current; another index keeps the current font.
void SelectFont(MoleculeScene* scene, int font);
