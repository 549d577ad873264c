// The floor of a frame: the triangles of a captured frame (the same bytes, transforms,
// materials and states) drawn straight with fixed-function OpenGL, every mesh resident on
// the GPU from the start and each state set only when it changes. What a frame costs beyond
// this is the cost of the plug-in, the engine and the device.
#pragma once
#include <cstdint>
#include <vector>

#include "FrameCapture.h"

class FrameFloor {
public:
    // Uploads the blocks; the GL context current now must be current for every call.
    FrameFloor(const FrameCapture& capture, D3DVECTOR lightDirection);
    ~FrameFloor();
    FrameFloor(const FrameFloor&) = delete;
    FrameFloor& operator=(const FrameFloor&) = delete;

    // One frame into the bound framebuffer of this size, cleared to the background (ARGB)
    // first, with a flush every drawsPerFlush draws (0: none). GL state is put back after.
    void draw(int width, int height, std::uint32_t background, int drawsPerFlush);

private:
    std::vector<CapturedDraw> draws_;
    std::vector<unsigned> buffers_;
    D3DVECTOR light_;
};
