/*
 * Ties a canvas context and the WebGL device on it into one picture backend, offered to the engine
 * through a creation function and driven in matched beginFrame and endFrame calls.
 */
#include "web/WebPictures.h"

#include "web/WebFont.h"

namespace vireo {

namespace {
// The initializer runs during static initialization, so the backend is registered without an
// explicit call.
const bool registered = [] {
    setPictureBackends({&WebPictures::create, nullptr});
    return true;
}();
}  // namespace

std::unique_ptr<PictureBackend> WebPictures::create(int width, int height, int samples, std::string* error) {
    std::unique_ptr<CanvasContext> context = CanvasContext::create(width, height, samples, error);
    if (!context) return nullptr;
    std::unique_ptr<WebPictures> pictures(new WebPictures(std::move(context)));
    // Returning here destroys the half-built pictures, and the destructor releases the device
    // before its context.
    if (!pictures->device_->valid()) {
        if (error != nullptr) *error = "the WebGL device's shaders do not compile";
        return nullptr;
    }
    return pictures;
}

WebPictures::WebPictures(std::unique_ptr<CanvasContext> context)
    : context_(std::move(context)), device_(std::make_unique<WebGLDevice>()) {}

WebPictures::~WebPictures() {
    // The device's GL objects go while their context is current, before the context.
    context_->makeCurrent();
    device_.reset();
    context_.reset();
}

void WebPictures::beginFrame() {
    // The context goes first: the device draws into whatever framebuffer is bound and takes the
    // size read here.
    context_->beginFrame();
    device_->beginFrame(context_->width(), context_->height());
}

void WebPictures::endFrame() {
    device_->endFrame();
    context_->endFrame();
}

bool WebPictures::writePng(const std::string&, int, int, const std::uint8_t*, std::string* error) {
    if (error != nullptr) *error = "the page saves pictures through its canvas";
    return false;
}

ifont* WebPictures::createFont(const char* face, int height) {
    // WebFont::create is handed no context, so this one is made current beforehand.
    context_->makeCurrent();
    return WebFont::create(face, height);
}

}  // namespace vireo
