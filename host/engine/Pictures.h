// Real pictures: a drawing backend's context of the viewport's size with its device on it,
// the host's light, the frames the renderer opens and closes, and the fonts that draw.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "d3d8/d3d8.h"
#include "engine/VireoApi.h"
#include "engine/Viewport.h"
#include "engine/PictureBackend.h"
#include "vireo/ObjectsLibrary.h"

namespace vireo {

class VIREO_API Pictures {
public:
    // Where available; the driver gives fewer (or none) where it cannot.
    static constexpr int kSamples = 4;
    // The way the light travels, in molecule space (x right, y away from the camera, z up):
    // to the right, away and down, so spheres are lit from the upper left, front.
    static constexpr D3DVECTOR kLightDirection{0.57735027f, 0.57735027f, -0.57735027f};
    // Set at the start of every frame; the wire frame sets its own and puts this one back.
    // Half grey (with the atoms' ambient material, about 0.15) keeps the sides turned from
    // the light from going black against the dark background.
    static constexpr DWORD kAmbient = 0x00808080;

    // Null, with the reason in *error, when the backend cannot give a context. The context
    // follows the viewport's size at each frame.
    static std::unique_ptr<Pictures> create(Viewport& viewport, std::string* error);
    // Pictures drawn into a window's context, which must be current.
    static std::unique_ptr<Pictures> create(Viewport& viewport, HostSurface surface, std::string* error);
    ~Pictures();
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;

    IDirect3DDevice8* device();

    // A new frame, cleared to the background, on the viewport's current size.
    void beginFrame();
    void endFrame();
    // A frame was finished since the pictures began or the size last changed.
    bool hasPicture() const { return hasPicture_; }
    std::uint64_t framesDrawn() const { return framesDrawn_; }
    // Returns once the driver has finished the frames drawn so far; a host that draws
    // frame after frame without reading them back keeps the driver's queue, and its
    // memory, from growing.
    bool waitForFrame();

    // New framebuffer size; false, with the reason, when the driver cannot make it.
    bool resize(int width, int height, std::string* error);
    int width() const;
    int height() const;
    int samples() const;
    // Draft frames are drawn single-sampled (a window's, while a drag is in progress);
    // headless pictures are always drawn in full.
    void setDraft(bool draft);
    const std::string& renderer() const;

    // The last frame: RGBA8, top row first.
    std::vector<std::uint8_t> readPixels();
    bool writePng(const std::string& path, std::string* error);

    // A font that measures and draws, or null when no face can be found.
    ifont* createFont(const char* face, int height);
    // Fonts measure and draw this many times their size until it is set back to 1.
    void setTextScale(double scale);

private:
    Pictures(Viewport& viewport, std::unique_ptr<PictureBackend> backend);

    Viewport& viewport_;
    std::unique_ptr<PictureBackend> backend_;
    bool hasPicture_ = false;
    std::uint64_t framesDrawn_ = 0;
};

}  // namespace vireo
