// The pictures' backend in the page: the canvas's WebGL 2 context with the WebGL device on
// it and fonts drawn with the page's Canvas 2D text. Registered with the engine at start.
#pragma once
#include <memory>

#include "engine/PictureBackend.h"
#include "web/CanvasContext.h"
#include "web/WebGLDevice.h"

namespace vireo {

class WebPictures : public PictureBackend {
public:
    static std::unique_ptr<PictureBackend> create(int width, int height, int samples, std::string* error);
    ~WebPictures() override;
    WebPictures(const WebPictures&) = delete;
    WebPictures& operator=(const WebPictures&) = delete;

    IDirect3DDevice8* device() override { return device_.get(); }
    void setLight(const D3DVECTOR& direction) override { device_->setLight(direction); }
    void beginFrame() override;
    void endFrame() override;
    // The browser runs the frame's work when it hands the canvas on; nothing queues here.
    bool waitForFrame() override { return true; }
    bool resize(int width, int height, std::string* error) override { return context_->resize(width, height, error); }
    int width() const override { return context_->width(); }
    int height() const override { return context_->height(); }
    int samples() const override { return context_->samples(); }
    void setDraft(bool draft) override { context_->setDraft(draft); }
    const std::string& renderer() const override { return context_->renderer(); }
    std::vector<std::uint8_t> readPixels() override { return context_->readPixels(); }
    // The page exports pictures through its canvas; there are no files to write here.
    bool writePng(const std::string& path, int width, int height, const std::uint8_t* rows,
                  std::string* error) override;
    ifont* createFont(const char* face, int height) override;

private:
    WebPictures(std::unique_ptr<CanvasContext> context);

    std::unique_ptr<CanvasContext> context_;
    std::unique_ptr<WebGLDevice> device_;
};

}  // namespace vireo
