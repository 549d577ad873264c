// The host engine's process-wide state: what the plug-in reaches through get_irenderer,
// get_iobjslib, get_ireslib and the dialogs, and what orvex-run and the tests set up.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/EventSink.h"
#include "engine/FileDialogs.h"
#include "engine/HostObject.h"
#include "engine/LinkHost.h"
#include "engine/NullDevice.h"
#include "engine/ObjectsLibrary.h"
#include "engine/Owner.h"
#include "engine/Pictures.h"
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

    // The device the renderer hands out; null puts the engine's own back (the OpenGL device
    // with pictures on, else the NullDevice).
    // A device set here is not owned and must outlive its use.
    void setDevice(IDirect3DDevice8* device);
    IDirect3DDevice8* device() { return renderer_.get_device(); }
    NullDevice& nullDevice() { return *nullDevice_; }
    // A new recording device owned by the engine, made current (the previous one is freed).
    RecordingDevice& installRecordingDevice();

    // Ignored unless both are positive. With pictures on the framebuffer follows; false, with
    // the reason, when the driver cannot make one of that size (the viewport keeps the size).
    bool setViewportSize(int width, int height, std::string* error = nullptr);
    // Without a camera get_camera answers null.
    void setCameraEnabled(bool enabled);
    bool cameraEnabled() const { return cameraEnabled_; }

    // Real pictures: an OpenGL context of the viewport's size with the OpenGL device on it,
    // made the renderer's device; every frame the renderer draws is a picture, and fonts
    // made from now on measure and draw. False, with the reason, when OpenGL cannot be had
    // (the engine stays as it was). True at once when pictures are on already.
    bool enablePictures(std::string* error = nullptr);
    // The same, drawn into a window's context (current now, and whenever the window paints).
    bool enablePictures(HostSurface surface, std::string* error = nullptr);
    // Back to the NullDevice and fonts that measure nothing. Fonts made while pictures were
    // on must have been released.
    void disablePictures();
    bool picturesEnabled() const { return pictures_ != nullptr; }
    // Null while pictures are off.
    Pictures* pictures() { return pictures_.get(); }
    // The last frame drawn (RGBA8, top row first); empty while pictures are off.
    std::vector<std::uint8_t> readPixels();
    // False, with the reason, while pictures are off or when the file cannot be written.
    bool writePng(const std::string& path, std::string* error = nullptr);

    // Everything back as at start: pictures off, default viewport and camera, a fresh
    // NullDevice, no buffers, properties, dialog answers, events, streams or drag.
    void reset();

private:
    Engine();
    ~Engine();
    bool usePictures(std::unique_ptr<Pictures> pictures);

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
    std::unique_ptr<Pictures> pictures_;
    bool cameraEnabled_ = true;
};

}  // namespace vireo
