// The page's WebGL 2 context on its canvas ("#view"): frames are drawn into a framebuffer
// object of the viewport's size, multisampled unless a draft is asked for, then resolved and
// copied onto the canvas; the resolved frame is what is read back.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl/DrawContext.h"

namespace vireo {

class CanvasContext : public DrawContext {
public:
    static constexpr const char* kCanvas = "#view";

    // Null, with the reason in *error, when the page has no canvas or no WebGL 2.
    static std::unique_ptr<CanvasContext> create(int width, int height, int samples, std::string* error);
    ~CanvasContext() override;
    CanvasContext(const CanvasContext&) = delete;
    CanvasContext& operator=(const CanvasContext&) = delete;

    bool makeCurrent() override;
    bool resize(int width, int height, std::string* error = nullptr) override;
    void beginFrame() override;
    void endFrame() override;
    std::vector<std::uint8_t> readPixels() override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    int samples() const override { return draft_ ? 0 : samples_; }
    const std::string& renderer() const override { return renderer_; }
    // Drafts are drawn single-sampled.
    void setDraft(bool draft) { draft_ = draft; }

private:
    CanvasContext() = default;
    bool makeFramebuffers(std::string* error);
    void deleteFramebuffers();

    int context_ = 0;
    int width_ = 0, height_ = 0;
    int samples_ = 0;
    bool draft_ = false;
    unsigned multiFbo_ = 0, multiColour_ = 0, multiDepth_ = 0;
    unsigned singleFbo_ = 0, singleColour_ = 0, singleDepth_ = 0;
    std::string renderer_;
};

}  // namespace vireo
