// fullTurnAngle: the full-turn angle of a plane vector.
#pragma once

// Angle of the plane vector (x, y), measured from +x towards +y, in [0, 2P)
// with the system's constant P = 3.141629 (not pi):
//
//   t = atan2(|y|, |x|)
//   x > 0, y = 0 -> 0            x < 0, y = 0 -> 3.141629
//   x = 0, y > 0 -> 1.5708145    x = 0, y < 0 -> 4.7124435
//   x > 0, y > 0 -> t            x < 0, y > 0 -> 3.141629 - t
//   x < 0, y < 0 -> t + 3.141629 x > 0, y < 0 -> 6.283258 - t
//   otherwise (x = y = 0, or a NaN) -> 0
//
// The cases are tested in this order; the first that holds decides.
//
// Return type: the function takes two doubles and returns the angle, so the whole computation is done in double and a double is
// returned; the constants are the decimal literals of the table exactly as
// written (as doubles). Callers that keep the angle in a float simply narrow
// it.
double fullTurnAngle(double x, double y);
