// Keeps the OpenGL driver's libraries loaded once pictures have been made.
#pragma once

namespace vireo {

// Terminating the last EGL display unloads Mesa's driver: turning pictures on again would
// load it anew (LLVM included), and at exit the leak checker would report the driver's
// global state, no longer reachable from an unmapped library, as leaked. Call with a
// context alive; later calls do nothing.
void pinGraphicsDriver();

}  // namespace vireo
