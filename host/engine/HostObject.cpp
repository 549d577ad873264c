/*
 * Turns a pointer drag into a rotation quaternion and answers for the scene object's interfaces,
 * with an empty mesh behind them. The pointer calls store the press point and the current point,
 * and get_rotation reads both under the same lock, so it cannot mix two drags. The turn is worked
 * out afresh from the press point, not added up move by move.
 */
#include "engine/HostObject.h"

#include <cmath>

namespace vireo {

namespace {

template <typename T>
bool answer(T* self, void** out) {
    if (out != nullptr) *out = self;
    return true;
}

}  // namespace

HostObject::HostObject() = default;
HostObject::~HostObject() = default;

bool HostObject::query_interface(const InterfaceId& id, void** out) {
    // Each base can sit at its own address inside the object, so the cast must come before the
    // pointer becomes a void*.
    if (sameId(id, IID_iobject3d)) return answer(static_cast<iobject3d*>(this), out);
    if (sameId(id, IID_icollisionobject)) return answer(static_cast<icollisionobject*>(this), out);
    if (sameId(id, IID_ivisibleobject)) return answer(static_cast<ivisibleobject*>(this), out);
    return false;
}

int HostObject::get_vertices(int* stride, const void** data) {
    if (stride != nullptr) *stride = 0;
    if (data != nullptr) *data = nullptr;
    return 0;
}

int HostObject::get_indices(const WORD** data) {
    if (data != nullptr) *data = nullptr;
    return 0;
}

void HostObject::get_rotation(D3DXQUATERNION* out) {
    if (out == nullptr) return;
    *out = D3DXQUATERNION{0.0f, 0.0f, 0.0f, 1.0f};
    double dx = 0.0, dy = 0.0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The identity already written to out is then the answer.
        if (!pressed_) return;
        dx = double(pointerX_) - pressX_;
        dy = double(pointerY_) - pressY_;
    }
    const double length = std::hypot(dx, dy);
    // A press without movement has no axis, and the division by length below would fail.
    if (length == 0.0) return;
    // A quaternion takes half the angle: a drag of (100, 0) turns 1 rad, so half is 0.5 and the
    // result is about (0, 0, 0.479, 0.878).
    const double half = 0.5 * kRadiansPerPixel * length;
    const double s = std::sin(half) / length;
    *out = D3DXQUATERNION{float(dy * s), 0.0f, float(dx * s), float(std::cos(half))};
}

void HostObject::set_visible(bool visible) {
    std::lock_guard<std::mutex> lock(mutex_);
    visible_ = visible;
}

bool HostObject::pressed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pressed_;
}

bool HostObject::visible() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return visible_;
}

void HostObject::pointerDown(int x, int y) {
    std::lock_guard<std::mutex> lock(mutex_);
    pressed_ = true;
    pressX_ = pointerX_ = x;
    pressY_ = pointerY_ = y;
}

void HostObject::pointerMove(int x, int y) {
    std::lock_guard<std::mutex> lock(mutex_);
    pointerX_ = x;
    pointerY_ = y;
}

void HostObject::pointerUp() {
    std::lock_guard<std::mutex> lock(mutex_);
    pressed_ = false;
}

void HostObject::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    pressed_ = false;
    pressX_ = pressY_ = pointerX_ = pointerY_ = 0;
    visible_ = false;
}

}  // namespace vireo
