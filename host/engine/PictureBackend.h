// What the pictures need of a graphics driver: a context of a size with a device on it,
// frames, pixels, fonts and PNG files. The engine knows only this; the OpenGL one (host/gl)
// registers itself, so the engine never includes the driver's classes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "d3d8/d3d8.h"
#include "engine/VireoApi.h"
#include "vireo/ObjectsLibrary.h"

namespace vireo {

// What a window lends the pictures: a way to make its context current, and the framebuffer
// its frame ends up in (a window's framebuffer object may change on resize).
struct HostSurface {
    std::function<bool()> makeCurrent;
    std::function<unsigned()> framebuffer;
};

class VIREO_API PictureBackend {
public:
    virtual ~PictureBackend() = default;

    virtual IDirect3DDevice8* device() = 0;
    virtual void setLight(const D3DVECTOR& direction) = 0;
    // Binds and clears the framebuffer of the current size and starts the device's frame.
    virtual void beginFrame() = 0;
    // Ends the device's frame and puts it where it is shown or read.
    virtual void endFrame() = 0;
    virtual bool waitForFrame() = 0;
    // False, with the reason, when the framebuffer cannot be made; then there is none.
    virtual bool resize(int width, int height, std::string* error) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int samples() const = 0;
    virtual void setDraft(bool draft) = 0;
    virtual const std::string& renderer() const = 0;
    virtual std::vector<std::uint8_t> readPixels() = 0;
    // rows: height rows of width RGBA8 pixels, top row first.
    virtual bool writePng(const std::string& path, int width, int height, const std::uint8_t* rows,
                          std::string* error) = 0;
    virtual ifont* createFont(const char* face, int height) = 0;
    // Text of every font drawn this many times its size (a picture larger than the window).
    virtual void setTextScale(double) {}
};

// Null, with the reason in *error, when the driver cannot give a context.
struct PictureBackends {
    std::unique_ptr<PictureBackend> (*headless)(int width, int height, int samples, std::string* error) = nullptr;
    std::unique_ptr<PictureBackend> (*hosted)(HostSurface surface, int width, int height, int samples,
                                              std::string* error) = nullptr;
};

VIREO_API void setPictureBackends(const PictureBackends& backends);
VIREO_API const PictureBackends& pictureBackends();

}  // namespace vireo
