// Geometry reads the host's camera: allowed, and not followed further.
#include "vireo/Vireo.h"
