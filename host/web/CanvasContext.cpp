/*
 * Draws each frame off screen and copies it to the page's canvas. create makes the context and
 * sizes it through resize, which rebuilds the framebuffers; after that a frame is beginFrame, the
 * drawing, then endFrame. With multisampling the picture goes from the multisampled buffer to the
 * single-sampled one and then to the canvas, otherwise it is drawn into the single-sampled one
 * directly. Both halves of a frame ask samples(), so the draft setting must not change between
 * them.
 */
#include "web/CanvasContext.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>

#include "gl/GLApi.h"

namespace vireo {

std::unique_ptr<CanvasContext> CanvasContext::create(int width, int height, int samples, std::string* error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // Multisampling, depth and the picture read back are the framebuffer objects' business.
    attributes.antialias = false;
    attributes.depth = false;
    attributes.stencil = false;
    attributes.alpha = false;
    attributes.preserveDrawingBuffer = false;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
    if (context <= 0) {
        if (error != nullptr) *error = "the page's canvas gives no WebGL 2 context";
        return nullptr;
    }
    // Owned from here on: if resize fails below, the destructor frees the framebuffers and the
    // context.
    std::unique_ptr<CanvasContext> canvas(new CanvasContext);
    canvas->context_ = static_cast<int>(context);
    // The GL queries below answer for the current context, so this has to come first.
    emscripten_webgl_make_context_current(context);
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A request above the driver's limit is lowered to it: 8 where 4 is the most gives 4. Zero or
    // less means no multisampling.
    canvas->samples_ = std::clamp(samples, 0, static_cast<int>(maxSamples));
    const GLubyte* renderer = glGetString(GL_RENDERER);
    canvas->renderer_ = renderer != nullptr ? reinterpret_cast<const char*>(renderer) : "WebGL 2";
    if (!canvas->resize(width, height, error)) return nullptr;
    return canvas;
}

CanvasContext::~CanvasContext() {
    // GL deletes objects of the current context, and the framebuffers must go before the context
    // does.
    makeCurrent();
    deleteFramebuffers();
    emscripten_webgl_destroy_context(context_);
}

bool CanvasContext::makeCurrent() { return emscripten_webgl_make_context_current(context_) == EMSCRIPTEN_RESULT_SUCCESS; }

bool CanvasContext::resize(int width, int height, std::string* error) {
    makeCurrent();
    deleteFramebuffers();
    // A framebuffer with a zero-sized attachment is incomplete, so a collapsed canvas still gets
    // one pixel.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    emscripten_set_canvas_element_size(kCanvas, width_, height_);
    return makeFramebuffers(error);
}

bool CanvasContext::makeFramebuffers(std::string* error) {
    // The single-sampled buffer is required, since endFrame and readPixels use it in both modes.
    // The multisampled one may fail; samples_ then stays 0 through later resizes too.
    bool ok = makeFramebuffer(0, GL_RGBA8, width_, height_, &singleFbo_, &singleColour_, &singleDepth_);
    if (ok && samples_ > 0 &&
        !makeFramebuffer(samples_, GL_RGBA8, width_, height_, &multiFbo_, &multiColour_, &multiDepth_)) {
        samples_ = 0;  // drawn single-sampled, as a driver without multisampling would
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok && error != nullptr) *error = "WebGL cannot make a framebuffer of that size";
    return ok;
}

void CanvasContext::deleteFramebuffers() {
    // Zeroing the names makes a second call harmless.
    for (unsigned* fbo : {&multiFbo_, &singleFbo_})
        if (*fbo != 0) glDeleteFramebuffers(1, fbo), *fbo = 0;
    for (unsigned* rb : {&multiColour_, &multiDepth_, &singleColour_, &singleDepth_})
        if (*rb != 0) glDeleteRenderbuffers(1, rb), *rb = 0;
}

void CanvasContext::beginFrame() {
    makeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, samples() > 0 ? multiFbo_ : singleFbo_);
    glViewport(0, 0, width_, height_);
    // glClear obeys the scissor and the write masks, so settings left from earlier drawing would
    // keep parts of the old frame.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    const std::uint32_t b = kBackground;
    glClearColor(((b >> 16) & 0xFF) / 255.0f, ((b >> 8) & 0xFF) / 255.0f, (b & 0xFF) / 255.0f, 1.0f);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CanvasContext::endFrame() {
    if (samples() > 0) {
        // Resolving needs equal rectangles and matching formats, which the single-sampled buffer
        // has; the canvas copy follows as a separate step.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, multiFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, singleFbo_);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, singleFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<std::uint8_t> CanvasContext::readPixels() {
    std::vector<std::uint8_t> rows(std::size_t(width_) * height_ * 4);
    // If the context cannot be made current, the buffer comes back with every byte zero.
    if (rows.empty() || !makeCurrent()) return rows;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, singleFbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> bottomUp(rows.size());
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's rows start at the bottom.
    const std::size_t stride = std::size_t(width_) * 4;
    // With a height of 3, output row 0 is taken from GL row 2.
    for (int y = 0; y < height_; ++y)
        std::memcpy(rows.data() + y * stride, bottomUp.data() + (height_ - 1 - y) * stride, stride);
    for (std::size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
    return rows;
}

}  // namespace vireo
