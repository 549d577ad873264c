// An edit file that reaches the device through a stand-in header: the include check must
// refuse it.
#include "vireo/Hands.h"
