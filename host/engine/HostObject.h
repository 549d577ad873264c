// The host scene object the plug-in is attached to. It reports the rotation of the pointer
// drag in progress, the way the desktop window turns a scene object.
#pragma once
#include <mutex>

#include "engine/VireoApi.h"
#include "vireo/HostObjects.h"
#include "vireo/ObjectsLibrary.h"

namespace vireo {

class VIREO_API HostObject : public ihostobject, public iobject3d, public icollisionobject, public ivisibleobject {
public:
    // Radians of turn per pixel of drag.
    static constexpr float kRadiansPerPixel = 0.01f;

    HostObject();
    virtual ~HostObject();

    // Answers IID_iobject3d, IID_icollisionobject and IID_ivisibleobject.
    bool query_interface(const InterfaceId& id, void** out) override;
    // The scene object has no mesh of its own.
    int get_vertices(int* stride, const void** data) override;
    int get_indices(const WORD** data) override;
    // The drag from the press point to the pointer, seen through the camera on −y: a turn
    // about the axis (dy, 0, dx) by 0.01 rad per pixel of |(dx, dy)|, so a horizontal drag
    // turns about z, a vertical one about x, and the front of the molecule follows the
    // pointer. The identity while no button is down.
    void get_rotation(D3DXQUATERNION* out) override;
    void set_visible(bool visible) override;

    void pointerDown(int x, int y);
    void pointerMove(int x, int y);
    void pointerUp();
    bool pressed() const;
    bool visible() const;
    void reset();

private:
    // The pointer commands write on the host's command thread while the render pass reads
    // the rotation on the draw thread. Held only briefly, never while calling out.
    mutable std::mutex mutex_;
    bool pressed_ = false;
    int pressX_ = 0, pressY_ = 0;
    int pointerX_ = 0, pointerY_ = 0;
    bool visible_ = false;
};

}  // namespace vireo
