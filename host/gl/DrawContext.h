// What the pictures draw into: an OpenGL context of their own (headless) or one a window
// made (hosted). The device draws into whatever framebuffer beginFrame binds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/VireoApi.h"

namespace vireo {

class VIREO_API DrawContext {
public:
    static constexpr std::uint32_t kBackground = 0xFF202226;

    virtual ~DrawContext() = default;
    virtual bool makeCurrent() = 0;
    // New framebuffer size; false, with the reason in *error, when it cannot be made.
    virtual bool resize(int width, int height, std::string* error = nullptr) = 0;
    // Binds the framebuffer to draw into, sets the viewport and clears colour and depth.
    virtual void beginFrame() = 0;
    // Puts the finished frame where it is shown or read.
    virtual void endFrame() {}
    // The picture drawn so far as RGBA8 rows, top row first; alpha is always 255.
    virtual std::vector<std::uint8_t> readPixels() = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int samples() const = 0;
    virtual const std::string& renderer() const = 0;
    // Waits until the driver has finished everything drawn so far in the current context.
    // Without it nothing bounds the frames a driver queues ahead, nor the memory they hold.
    // False if the wait failed.
    bool waitForFrame();

protected:
    // A framebuffer of colour and 24-bit depth render buffers of that sample count, left
    // bound; false when the driver cannot complete it (the names are made either way).
    static bool makeFramebuffer(int samples, unsigned colourFormat, int width, int height, unsigned* fbo,
                                unsigned* colour, unsigned* depth);
};

}  // namespace vireo
