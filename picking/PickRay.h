// The ray from the camera through a pointer position, in the host's scene space.
#pragma once

struct PickRay {
    double origin[3];
    double direction[3];  // not normalised
};

// Built from the device's view and projection and the host viewport's size (574 × 423
// without a viewport). False without a renderer, its matrices, or with a singular view.
bool buildPickRay(float x, float y, PickRay& ray);
