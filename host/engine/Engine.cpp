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

Engine::~Engine() = default;

void Engine::setDevice(IDirect3DDevice8* device) {
    renderer_.setDevice(device != nullptr ? device : nullDevice_.get());
}

RecordingDevice& Engine::installRecordingDevice() {
    auto fresh = std::make_unique<RecordingDevice>();
    renderer_.setDevice(fresh.get());
    recordingDevice_ = std::move(fresh);
    return *recordingDevice_;
}

void Engine::setCameraEnabled(bool enabled) {
    cameraEnabled_ = enabled;
    renderer_.setCamera(enabled ? &camera_ : nullptr);
}

void Engine::reset() {
    nullDevice_ = std::make_unique<NullDevice>();
    renderer_.setDevice(nullDevice_.get());
    recordingDevice_.reset();
    renderer_.reset();
    setCameraEnabled(true);
    viewport_ = Viewport();
    resources_.reset();
    dialogs_.reset();
    hostObject_.reset();
    owner_.clear();
    events_.setOutput(nullptr);
    events_.setKeepLines(true);
    events_.clearLines();
}

}  // namespace vireo

extern "C" {

VIREO_API irenderer* get_irenderer() { return &vireo::Engine::instance().renderer(); }

VIREO_API iobjectslibrary* get_iobjslib() { return &vireo::Engine::instance().objects(); }

VIREO_API ireslibrary* get_ireslib() { return &vireo::Engine::instance().resources(); }

}  // extern "C"
