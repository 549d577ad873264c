// The OpenGL device implementing an engine interface: the include check must let it be.
#include "engine/PictureBackend.h"
