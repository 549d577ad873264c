// The host engine's process-wide state: what the plug-in reaches through get_irenderer,
// get_iobjslib, get_ireslib and the dialogs, and what orvex-run and the tests set up.
#pragma once
#include <memory>

#include "engine/Camera.h"
#include "engine/EventSink.h"
#include "engine/FileDialogs.h"
#include "engine/HostObject.h"
#include "engine/LinkHost.h"
#include "engine/NullDevice.h"
#include "engine/ObjectsLibrary.h"
#include "engine/Owner.h"
#include "engine/RecordingDevice.h"
#include "engine/Renderer.h"
#include "engine/ResourceLibrary.h"
#include "engine/Viewport.h"
#include "engine/VireoApi.h"

namespace vireo {

class VIREO_API Engine {
public:
    static Engine& instance();

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Renderer& renderer() { return renderer_; }
    Camera& camera() { return camera_; }
    Viewport& viewport() { return viewport_; }
    ObjectsLibrary& objects() { return objects_; }
    ResourceLibrary& resources() { return resources_; }
    FileDialogs& dialogs() { return dialogs_; }
    HostObject& hostObject() { return hostObject_; }
    Owner& owner() { return owner_; }
    LinkHost& linkHost() { return linkHost_; }
    EventSink& events() { return events_; }

    // The device the renderer hands out; null puts the engine's own NullDevice back.
    // A device set here is not owned and must outlive its use.
    void setDevice(IDirect3DDevice8* device);
    IDirect3DDevice8* device() { return renderer_.get_device(); }
    NullDevice& nullDevice() { return *nullDevice_; }
    // A new recording device owned by the engine, made current (the previous one is freed).
    RecordingDevice& installRecordingDevice();

    void setViewportSize(int width, int height) { viewport_.setSize(width, height); }
    // Without a camera get_camera answers null.
    void setCameraEnabled(bool enabled);
    bool cameraEnabled() const { return cameraEnabled_; }

    // Everything back as at start: default viewport and camera, a fresh NullDevice, no
    // buffers, properties, dialog answers, events, streams or drag.
    void reset();

private:
    Engine();
    ~Engine();

    Viewport viewport_;
    Camera camera_{viewport_};
    Renderer renderer_;
    ObjectsLibrary objects_;
    ResourceLibrary resources_;
    FileDialogs dialogs_{resources_};
    HostObject hostObject_;
    Owner owner_;
    EventSink events_;
    LinkHost linkHost_{events_};
    std::unique_ptr<NullDevice> nullDevice_;
    std::unique_ptr<RecordingDevice> recordingDevice_;
    bool cameraEnabled_ = true;
};

}  // namespace vireo
