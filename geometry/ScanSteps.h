// How finely the optimiser turns an atom about its incoming link.
#pragma once

class AtomNode;

// 4 steps (90°) for one direction, 6 (60°) for two to six, 180 (2°) for any other count.
int scanStepCount(AtomNode* atom);

// The turn of one step, 360/steps degrees in radians.
float scanStepAngle(int steps);
