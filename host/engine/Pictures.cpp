/*
 * Puts a picture interface over one drawing backend, which each Pictures owns and to which it
 * hands device, font, pixel and PNG calls. Both create functions reach the backend through the
 * registered function pointers, so registration has to come first. A frame runs from beginFrame,
 * which brings the framebuffer to the viewport's size, to endFrame, which marks a picture as
 * present; trying another size clears that mark.
 */
#include "engine/Pictures.h"

namespace vireo {

namespace {
const char* const kNoBackend = "no drawing backend is registered";
}  // namespace

std::unique_ptr<Pictures> Pictures::create(Viewport& viewport, std::string* error) {
    // Takes the reason when the caller passes null, so the headless path can write through error
    // unchecked.
    std::string scratch;
    if (error == nullptr) error = &scratch;
    const PictureBackends& backends = pictureBackends();
    if (backends.headless == nullptr) {
        *error = kNoBackend;
        return nullptr;
    }
    std::unique_ptr<PictureBackend> backend =
        backends.headless(viewport.width(), viewport.height(), kSamples, error);
    if (!backend) return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<Pictures>(new Pictures(viewport, std::move(backend)));
}

std::unique_ptr<Pictures> Pictures::create(Viewport& viewport, HostSurface surface, std::string* error) {
    const PictureBackends& backends = pictureBackends();
    if (backends.hosted == nullptr) {
        if (error != nullptr) *error = kNoBackend;
        return nullptr;
    }
    std::unique_ptr<PictureBackend> backend =
        backends.hosted(std::move(surface), viewport.width(), viewport.height(), kSamples, error);
    if (!backend) return nullptr;
    return std::unique_ptr<Pictures>(new Pictures(viewport, std::move(backend)));
}

Pictures::Pictures(Viewport& viewport, std::unique_ptr<PictureBackend> backend)
    : viewport_(viewport), backend_(std::move(backend)) {
    backend_->setLight(kLightDirection);
}

Pictures::~Pictures() = default;

IDirect3DDevice8* Pictures::device() { return backend_->device(); }

// While the viewport keeps a refused size, the sizes still differ and each new frame tries the
// resize again.
void Pictures::beginFrame() {
    // A size the driver refuses keeps the last one: the frame is still drawn, smaller.
    if (viewport_.width() != backend_->width() || viewport_.height() != backend_->height())
        resize(viewport_.width(), viewport_.height(), nullptr);
    backend_->beginFrame();
    backend_->device()->SetRenderState(D3DRS_AMBIENT, kAmbient);
}

void Pictures::endFrame() {
    backend_->endFrame();
    hasPicture_ = true;
    ++framesDrawn_;
}

bool Pictures::waitForFrame() { return backend_->waitForFrame(); }

bool Pictures::resize(int width, int height, std::string* error) {
    if (width == backend_->width() && height == backend_->height()) return true;
    // Read before the attempt, since the backend may not report the old size once it has failed.
    const int oldWidth = backend_->width(), oldHeight = backend_->height();
    if (backend_->resize(width, height, error)) {
        hasPicture_ = false;  // new framebuffers hold nothing drawn
        return true;
    }
    // A failed resize leaves no framebuffer: put the old one back.
    backend_->resize(oldWidth, oldHeight, nullptr);
    // The old size is back but its pixels are not: a refused change from 800×600 also ends with no
    // picture.
    hasPicture_ = false;
    return false;
}

int Pictures::width() const { return backend_->width(); }
int Pictures::height() const { return backend_->height(); }
int Pictures::samples() const { return backend_->samples(); }
void Pictures::setDraft(bool draft) { backend_->setDraft(draft); }

const std::string& Pictures::renderer() const { return backend_->renderer(); }

std::vector<std::uint8_t> Pictures::readPixels() { return backend_->readPixels(); }

bool Pictures::writePng(const std::string& path, std::string* error) {
    const std::vector<std::uint8_t> pixels = readPixels();
    // The backend's size describes these rows; the viewport may have changed since the frame was
    // drawn.
    return backend_->writePng(path, backend_->width(), backend_->height(), pixels.data(), error);
}

ifont* Pictures::createFont(const char* face, int height) { return backend_->createFont(face, height); }

void Pictures::setTextScale(double scale) { backend_->setTextScale(scale); }

}  // namespace vireo
