// An io file whose signature takes the device: the include check must refuse the name.
#pragma once
void readWith(class IDirect3DDevice8* device);
