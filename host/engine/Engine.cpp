/*
 * Owns the one engine object and keeps its parts connected. The renderer works on the NullDevice
 * at start, on the OpenGL device once pictures are switched on, or on one installed by a caller.
 * Switching pictures on or off rewires the renderer and the object library together, and the C
 * functions at the end give out parts of the same object.
 */
#include "engine/Engine.h"

#include "vireo/Vireo.h"

namespace vireo {

Engine& Engine::instance() {
    static Engine engine;
    return engine;
}

Engine::Engine() : nullDevice_(std::make_unique<NullDevice>()) {
    renderer_.setDevice(nullDevice_.get());
    renderer_.setCamera(&camera_);
}

Engine::~Engine() { disablePictures(); }

bool Engine::setViewportSize(int width, int height, std::string* error) {
    if (width <= 0 || height <= 0) return true;
    if (pictures_ && !pictures_->resize(width, height, error)) return false;
    viewport_.setSize(width, height);
    return true;
}

bool Engine::enablePictures(std::string* error) {
    if (pictures_) return true;
    return usePictures(Pictures::create(viewport_, error));
}

bool Engine::enablePictures(HostSurface surface, std::string* error) {
    if (pictures_) return true;
    return usePictures(Pictures::create(viewport_, std::move(surface), error));
}

bool Engine::usePictures(std::unique_ptr<Pictures> pictures) {
    // Creation may have failed and given null; nothing has been rewired yet, so the engine goes on
    // as before.
    pictures_ = std::move(pictures);
    if (!pictures_) return false;
    renderer_.setDevice(pictures_->device());
    renderer_.setPictures(pictures_.get());
    objects_.setPictures(pictures_.get());
    return true;
}

void Engine::disablePictures() {
    if (!pictures_) return;
    // Only the pictures' own device is replaced; a recording or caller-supplied one stays current.
    // The detaching comes before the pictures are freed, or the renderer and library would keep
    // dangling pointers.
    if (renderer_.get_device() == pictures_->device()) renderer_.setDevice(nullDevice_.get());
    renderer_.setPictures(nullptr);
    objects_.setPictures(nullptr);
    pictures_.reset();
}

std::vector<std::uint8_t> Engine::readPixels() {
    return pictures_ ? pictures_->readPixels() : std::vector<std::uint8_t>();
}

bool Engine::writePng(const std::string& path, std::string* error) {
    if (!pictures_) {
        if (error != nullptr) *error = "pictures are off";
        return false;
    }
    return pictures_->writePng(path, error);
}

void Engine::setDevice(IDirect3DDevice8* device) {
    if (device == nullptr) device = pictures_ ? pictures_->device() : nullDevice_.get();
    renderer_.setDevice(device);
}

RecordingDevice& Engine::installRecordingDevice() {
    auto fresh = std::make_unique<RecordingDevice>();
    // The renderer gets the new device before the assignment below frees the previous recorder, so
    // it is not left pointing at a freed one.
    renderer_.setDevice(fresh.get());
    recordingDevice_ = std::move(fresh);
    return *recordingDevice_;
}

void Engine::setCameraEnabled(bool enabled) {
    cameraEnabled_ = enabled;
    renderer_.setCamera(enabled ? &camera_ : nullptr);
}

void Engine::reset() {
    disablePictures();
    nullDevice_ = std::make_unique<NullDevice>();
    renderer_.setDevice(nullDevice_.get());
    // By now the renderer is back on the NullDevice, so the recorder can be freed.
    recordingDevice_.reset();
    renderer_.reset();
    setCameraEnabled(true);
    camera_.setZoom(1.0f);
    // Assigned in place: the camera holds a reference to this same object and sees the default
    // size at once.
    viewport_ = Viewport();
    resources_.reset();
    dialogs_.reset();
    hostObject_.reset();
    owner_.clear();
    events_.setOutput(nullptr);
    events_.setKeepLines(true);
    events_.clearLines();
    events_.setListener(nullptr);
}

}  // namespace vireo

extern "C" {

// Like the two functions below, returns a pointer to a member of the engine, which keeps
// ownership; the first call to any of them builds the engine if nothing has yet.
VIREO_API irenderer* get_irenderer() { return &vireo::Engine::instance().renderer(); }

VIREO_API iobjectslibrary* get_iobjslib() { return &vireo::Engine::instance().objects(); }

VIREO_API ireslibrary* get_ireslib() { return &vireo::Engine::instance().resources(); }

}  // extern "C"
