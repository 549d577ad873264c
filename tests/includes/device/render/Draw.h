// The drawing keeps its device: naming it is allowed.
#pragma once
void drawWith(class IDirect3DDevice8* device);
