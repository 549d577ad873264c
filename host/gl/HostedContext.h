// A context a window made (and keeps current while it paints). Quality frames are drawn
// multisampled into a framebuffer of our own and resolved into the window's; draft frames
// (while the pointer drags) go straight into the window's, one sample a pixel, because the
// software renderer pays per sample.
#pragma once
#include <memory>

#include "engine/PictureBackend.h"
#include "gl/DrawContext.h"

namespace vireo {

class VIREO_API HostedContext : public DrawContext {
public:
    // The window's context must be current. Null, with the reason, when it is not.
    static std::unique_ptr<HostedContext> create(HostSurface surface, int width, int height, int samples,
                                                 std::string* error);
    ~HostedContext() override;
    HostedContext(const HostedContext&) = delete;
    HostedContext& operator=(const HostedContext&) = delete;

    bool makeCurrent() override;
    bool resize(int width, int height, std::string* error = nullptr) override;
    void beginFrame() override;
    void endFrame() override;
    std::vector<std::uint8_t> readPixels() override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    // What quality frames get; drafts have one.
    int samples() const override { return samples_; }
    const std::string& renderer() const override { return renderer_; }

    void setDraft(bool draft) { draft_ = draft; }
    bool draft() const { return draft_; }

private:
    explicit HostedContext(HostSurface surface) : surface_(std::move(surface)) {}
    void makeFramebuffer();
    void deleteFramebuffer();
    bool drawsOwn() const { return samples_ > 0 && !draft_; }

    HostSurface surface_;
    int width_ = 0, height_ = 0;
    int requestedSamples_ = 0, samples_ = 0;
    unsigned fbo_ = 0, colourRb_ = 0, depthRb_ = 0;
    bool draft_ = false;
    std::string renderer_;
};

}  // namespace vireo
