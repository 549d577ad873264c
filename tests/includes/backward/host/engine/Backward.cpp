// An engine file that reaches into the OpenGL device: the include check must refuse it.
#include "engine/Pictures.h"
#include "gl/GLDevice.h"
