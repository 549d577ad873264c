// fullTurnAngle.
#include "FullTurnAngle.h"

#include <cmath>

double fullTurnAngle(double x, double y) {
    constexpr double P = 3.141629;
    constexpr double halfP = 1.5708145;
    constexpr double threeHalvesP = 4.7124435;
    constexpr double twoP = 6.283258;

    // Every comparison below is false for a NaN, so a NaN in either argument
    // falls through to the final 0, as does (0, 0).
    if (x > 0.0 && y == 0.0) return 0.0;
    if (x < 0.0 && y == 0.0) return P;
    if (x == 0.0 && y > 0.0) return halfP;
    if (x == 0.0 && y < 0.0) return threeHalvesP;

    const double t = std::atan2(std::fabs(y), std::fabs(x));
    if (x > 0.0 && y > 0.0) return t;
    if (x < 0.0 && y > 0.0) return P - t;
    if (x < 0.0 && y < 0.0) return t + P;
    if (x > 0.0 && y < 0.0) return twoP - t;
    return 0.0;
}
