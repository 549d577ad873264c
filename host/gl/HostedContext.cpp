/*
 * Draws frames in an OpenGL context borrowed from a window through the two callbacks of
 * HostSurface. beginFrame picks the target, either a multisampled framebuffer made here or the
 * window's own, and endFrame brings the picture into the window's and leaves that one bound.
 * drawsOwn makes the choice for both, from the draft flag and samples_, which is above 0 only
 * while the multisampled framebuffer exists. readPixels reads the window's framebuffer, so a
 * multisampled frame shows up there only after endFrame.
 */
#include "gl/HostedContext.h"

#include <algorithm>
#include <cstring>

#include "gl/GLApi.h"

namespace vireo {

std::unique_ptr<HostedContext> HostedContext::create(HostSurface surface, int width, int height, int samples,
                                                     std::string* error) {
    std::unique_ptr<HostedContext> context(new HostedContext(std::move(surface)));
    // The callbacks are tested before makeCurrent calls one of them; the order of these conditions
    // matters.
    if (!context->surface_.makeCurrent || !context->surface_.framebuffer || !context->makeCurrent()) {
        if (error != nullptr) *error = "the window has no OpenGL context to lend";
        return nullptr;
    }
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (name == nullptr) {
        if (error != nullptr) *error = "the window's OpenGL context is not current";
        return nullptr;
    }
    context->renderer_ = name;
    context->requestedSamples_ = std::max(samples, 0);
    // A window not yet laid out may report 0, so the size is raised to at least 1 here, whereas
    // resize refuses such sizes.
    context->width_ = std::max(width, 1);
    context->height_ = std::max(height, 1);
    context->makeFramebuffer();
    return context;
}

HostedContext::~HostedContext() {
    // The names mean something only in the window's context, so nothing is deleted when that
    // cannot be made current.
    if (makeCurrent()) deleteFramebuffer();
}

bool HostedContext::makeCurrent() { return surface_.makeCurrent(); }

// Also resets samples_, which sends the following frames straight to the window until
// makeFramebuffer succeeds again.
void HostedContext::deleteFramebuffer() {
    if (fbo_ != 0) glDeleteFramebuffers(1, &fbo_);
    const GLuint rbs[2] = {colourRb_, depthRb_};
    glDeleteRenderbuffers(2, rbs);
    fbo_ = colourRb_ = depthRb_ = 0;
    samples_ = 0;
}

void HostedContext::makeFramebuffer() {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const int samples = std::min(requestedSamples_, int(maxSamples));
    if (samples <= 0) return;  // every frame goes straight into the window's framebuffer
    // The qualified name is needed because this class's own makeFramebuffer, without parameters,
    // hides the inherited one.
    const bool complete = DrawContext::makeFramebuffer(samples, GL_RGBA8, width_, height_, &fbo_, &colourRb_, &depthRb_);
    glBindFramebuffer(GL_FRAMEBUFFER, surface_.framebuffer());
    // Set before the check on purpose: deleteFramebuffer puts it back to 0 when the framebuffer is
    // incomplete.
    samples_ = samples;
    if (!complete) deleteFramebuffer();  // a driver that cannot: single-sampled frames
}

bool HostedContext::resize(int width, int height, std::string* error) {
    if (width <= 0 || height <= 0) {
        if (error != nullptr) *error = "the view needs a positive size";
        return false;
    }
    if (width == width_ && height == height_) return true;
    if (!makeCurrent()) {
        if (error != nullptr) *error = "the window's OpenGL context cannot be made current";
        return false;
    }
    // The context must already be current here, since the old framebuffer is deleted and a new one
    // made at the new size. Failing to get multisampling is no error: resize still returns true.
    deleteFramebuffer();
    width_ = width;
    height_ = height;
    makeFramebuffer();
    return true;
}

// Unlike resize and readPixels, this does not make the context current; the caller must have done
// so.
void HostedContext::beginFrame() {
    glBindFramebuffer(GL_FRAMEBUFFER, drawsOwn() ? fbo_ : surface_.framebuffer());
    glViewport(0, 0, width_, height_);
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(((kBackground >> 16) & 0xFF) / 255.0f, ((kBackground >> 8) & 0xFF) / 255.0f,
                 (kBackground & 0xFF) / 255.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPopAttrib();
}

// Asks drawsOwn again, so the draft flag must stay the same from beginFrame to endFrame; otherwise
// the wrong framebuffer would be taken for the finished one.
void HostedContext::endFrame() {
    const GLuint target = surface_.framebuffer();
    if (drawsOwn()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target);
}

std::vector<std::uint8_t> HostedContext::readPixels() {
    std::vector<std::uint8_t> rows(std::size_t(width_) * height_ * 4);
    if (rows.empty() || !makeCurrent()) return rows;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, surface_.framebuffer());
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    std::vector<std::uint8_t> bottomUp(rows.size());
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glPopClientAttrib();
    const std::size_t stride = std::size_t(width_) * 4;
    for (int y = 0; y < height_; ++y) {
        std::memcpy(rows.data() + y * stride, bottomUp.data() + (height_ - 1 - y) * stride, stride);
        // The window's framebuffer may hold any alpha, so every fourth byte (3, 7, 11 and so on)
        // is set to opaque.
        for (std::size_t x = 3; x < stride; x += 4) rows[y * stride + x] = 255;
    }
    return rows;
}

}  // namespace vireo
