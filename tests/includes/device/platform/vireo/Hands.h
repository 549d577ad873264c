// A stand-in header that hands out the device.
#pragma once
#include "d3d8/d3d8.h"
