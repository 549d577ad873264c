#include "engine/Pictures.h"

#include "gl/DriverPin.h"
#include "gl/FontRenderer.h"
#include "gl/GLDevice.h"
#include "gl/HeadlessContext.h"
#include "gl/PngWriter.h"

namespace vireo {

std::unique_ptr<Pictures> Pictures::create(Viewport& viewport, std::string* error) {
    std::string scratch;
    if (error == nullptr) error = &scratch;
    std::unique_ptr<HeadlessContext> context =
        HeadlessContext::create(viewport.width(), viewport.height(), kSamples, error);
    if (!context) return nullptr;
    pinGraphicsDriver();
    return std::unique_ptr<Pictures>(new Pictures(viewport, std::move(context)));
}

std::unique_ptr<Pictures> Pictures::create(Viewport& viewport, HostSurface surface, std::string* error) {
    std::unique_ptr<HostedContext> context =
        HostedContext::create(std::move(surface), viewport.width(), viewport.height(), kSamples, error);
    if (!context) return nullptr;
    pinGraphicsDriver();
    HostedContext* hosted = context.get();
    std::unique_ptr<Pictures> pictures(new Pictures(viewport, std::move(context)));
    pictures->hosted_ = hosted;
    return pictures;
}

Pictures::Pictures(Viewport& viewport, std::unique_ptr<DrawContext> context)
    : viewport_(viewport), context_(std::move(context)) {
    device_ = std::make_unique<GLDevice>();
    device_->setLight(kLightDirection);
}

Pictures::~Pictures() {
    // The device's GL objects go while their context is current, before the context.
    context_->makeCurrent();
    device_.reset();
    context_.reset();
}

IDirect3DDevice8* Pictures::device() { return device_.get(); }

void Pictures::beginFrame() {
    // A size the driver refuses keeps the last one: the frame is still drawn, smaller.
    if (viewport_.width() != context_->width() || viewport_.height() != context_->height())
        resize(viewport_.width(), viewport_.height(), nullptr);
    context_->beginFrame();
    device_->beginFrame(context_->width(), context_->height());
    device_->SetRenderState(D3DRS_AMBIENT, kAmbient);
}

void Pictures::endFrame() {
    device_->endFrame();
    context_->endFrame();
    hasPicture_ = true;
    ++framesDrawn_;
}

bool Pictures::waitForFrame() { return context_->waitForFrame(); }

bool Pictures::resize(int width, int height, std::string* error) {
    if (width == context_->width() && height == context_->height()) return true;
    const int oldWidth = context_->width(), oldHeight = context_->height();
    if (context_->resize(width, height, error)) {
        hasPicture_ = false;  // new framebuffers hold nothing drawn
        return true;
    }
    // A failed resize leaves no framebuffer: put the old one back.
    context_->resize(oldWidth, oldHeight, nullptr);
    hasPicture_ = false;
    return false;
}

int Pictures::width() const { return context_->width(); }
int Pictures::height() const { return context_->height(); }
int Pictures::samples() const { return context_->samples(); }
void Pictures::setDraft(bool draft) {
    if (hosted_ != nullptr) hosted_->setDraft(draft);
}

const std::string& Pictures::renderer() const { return context_->renderer(); }

std::vector<std::uint8_t> Pictures::readPixels() { return context_->readPixels(); }

bool Pictures::writePng(const std::string& path, std::string* error) {
    const std::vector<std::uint8_t> pixels = readPixels();
    return vireo::writePng(path, context_->width(), context_->height(), pixels.data(), error);
}

ifont* Pictures::createFont(const char* face, int height) {
    context_->makeCurrent();
    return GLFont::create(face, height, nullptr);
}

}  // namespace vireo
