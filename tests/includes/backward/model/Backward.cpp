// A model file that reaches up into drawing: the include check must refuse it.
#include "model/Fine.h"
#include "render/Drawing.h"
