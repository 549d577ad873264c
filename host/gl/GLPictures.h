// The pictures' backend on OpenGL: a headless or a window's context with the OpenGL device on
// it. Registered with the engine when the library loads.
#pragma once
#include <memory>

#include "engine/PictureBackend.h"
#include "gl/DrawContext.h"
#include "gl/GLDevice.h"

namespace vireo {

class HostedContext;

class VIREO_API GLPictures : public PictureBackend {
public:
    static std::unique_ptr<PictureBackend> createHeadless(int width, int height, int samples, std::string* error);
    static std::unique_ptr<PictureBackend> createHosted(HostSurface surface, int width, int height, int samples,
                                                        std::string* error);
    ~GLPictures() override;
    GLPictures(const GLPictures&) = delete;
    GLPictures& operator=(const GLPictures&) = delete;

    IDirect3DDevice8* device() override { return device_.get(); }
    void setLight(const D3DVECTOR& direction) override { device_->setLight(direction); }
    void beginFrame() override;
    void endFrame() override;
    bool waitForFrame() override { return context_->waitForFrame(); }
    bool resize(int width, int height, std::string* error) override { return context_->resize(width, height, error); }
    int width() const override { return context_->width(); }
    int height() const override { return context_->height(); }
    int samples() const override { return context_->samples(); }
    // Only a window's context has drafts; headless pictures are always drawn in full.
    void setDraft(bool draft) override;
    const std::string& renderer() const override { return context_->renderer(); }
    std::vector<std::uint8_t> readPixels() override { return context_->readPixels(); }
    bool writePng(const std::string& path, int width, int height, const std::uint8_t* rows,
                  std::string* error) override;
    ifont* createFont(const char* face, int height) override;
    void setTextScale(double scale) override { *textScale_ = scale; }

private:
    GLPictures(std::unique_ptr<DrawContext> context, HostedContext* hosted);

    std::unique_ptr<DrawContext> context_;
    HostedContext* hosted_;
    std::unique_ptr<GLDevice> device_;
    // Shared with the fonts made here, which may outlive the pictures.
    std::shared_ptr<double> textScale_ = std::make_shared<double>(1.0);
};

}  // namespace vireo
