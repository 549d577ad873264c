// An OpenGL context with no window: EGL on Mesa's surfaceless platform (falling back to
// the default display with a small pbuffer), drawing into a framebuffer object of the
// viewport's size, multisampled where the driver allows.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/VireoApi.h"
#include "gl/DrawContext.h"

namespace vireo {

class VIREO_API HeadlessContext : public DrawContext {
public:
    // Null, with the reason in *error, when EGL or a suitable OpenGL is not there. The new
    // context is current on the calling thread. samples 0 draws without multisampling.
    static std::unique_ptr<HeadlessContext> create(int width, int height, int samples, std::string* error);
    ~HeadlessContext() override;
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    // Destroying a context leaves none current on the thread: make another current again
    // before drawing with it.
    bool makeCurrent() override;
    // New framebuffer size; false, with the reason in *error, when it cannot be made.
    bool resize(int width, int height, std::string* error = nullptr) override;
    // Binds the framebuffer, sets the viewport and clears colour (to the background) and
    // depth (to 1). GL state it touches is put back.
    void beginFrame() override;
    void setBackground(std::uint32_t argb) { background_ = argb; }

    // The picture drawn so far as RGBA8 rows, top row first; alpha is always 255.
    std::vector<std::uint8_t> readPixels() override;

    int width() const override { return width_; }
    int height() const override { return height_; }
    int samples() const override { return samples_; }
    // GL_RENDERER, for messages.
    const std::string& renderer() const override { return renderer_; }

private:
    HeadlessContext() = default;
    bool makeFramebuffers(std::string* error);
    void deleteFramebuffers();

    void* display_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;
    int width_ = 0, height_ = 0;
    int requestedSamples_ = 0, samples_ = 0;
    unsigned drawFbo_ = 0, colourRb_ = 0, depthRb_ = 0;
    unsigned resolveFbo_ = 0, resolveRb_ = 0;
    std::uint32_t background_ = kBackground;
    std::string renderer_;
};

}  // namespace vireo
