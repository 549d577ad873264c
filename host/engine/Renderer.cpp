/*
 * Carries the plug-in's drawing to a device that it does not own. Between begin_custom_draw and
 * end_custom_draw, draws send vertices from buffers_ or from the caller's own memory. Each buffer
 * carries a stamp that stands for its present contents: locking and unlocking set it to 0, and the
 * next draw asks the device for a new one. Draws without a device or with an unknown handle are
 * dropped silently.
 */
#include "engine/Renderer.h"

#include "engine/Primitive.h"

namespace vireo {

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

IDirect3DDevice8* Renderer::get_device() { return device_; }

bool Renderer::begin_custom_draw() {
    if (pictures_ != nullptr) {
        // A frame left open is closed first: each picture is one frame.
        if (pictureOpen_) pictures_->endFrame();
        pictures_->beginFrame();
        pictureOpen_ = true;
    }
    if (device_ != nullptr && camera_ != nullptr) {
        const D3DMATRIX view = camera_->view();
        const D3DMATRIX projection = camera_->projection();
        device_->SetTransform(D3DTS_VIEW, &view);
        device_->SetTransform(D3DTS_PROJECTION, &projection);
    }
    return true;
}

bool Renderer::end_custom_draw() {
    if (pictures_ != nullptr && pictureOpen_) pictures_->endFrame();
    pictureOpen_ = false;
    return true;
}

void Renderer::setPictures(Pictures* pictures) {
    pictures_ = pictures;
    // Without this, end_custom_draw could close a frame that the new pictures never opened.
    pictureOpen_ = false;
}

void Renderer::release_buffer(int handle) { buffers_.release(handle); }

void Renderer::set_vertex_format(DWORD fvf, UINT stride) {
    fvf_ = fvf;
    stride_ = stride;
}

bool Renderer::get_transform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* out) {
    if (device_ == nullptr || out == nullptr) return false;
    return device_->GetTransform(state, out) == D3D_OK;
}

int Renderer::create_buffer(UINT vertexCount, DWORD fvf, int, int kind) {
    return buffers_.create(vertexCount, fvf, kind);
}

void Renderer::unlock_buffer_object(std::intptr_t lock) {
    // The range is checked before narrowing, because a wide value such as 4294967297 would
    // otherwise become handle 1 and unlock another buffer.
    if (lock > 0 && lock <= std::intptr_t(INT32_MAX)) unlock_buffer(int(lock));
}

void Renderer::unlock_buffer(int handle) {
    VertexBuffer* buffer = buffers_.find(handle);
    if (buffer == nullptr) return;
    // A surplus unlock leaves the count at 0 instead of making it negative.
    if (buffer->locks > 0) --buffer->locks;
    // A draw made during the lock may have given the buffer a stamp before the last writes, so it
    // is dropped here as well as in lock_buffer.
    buffer->stamp = 0;
}

std::intptr_t Renderer::lock_buffer(int handle, DWORD, void** data) {
    VertexBuffer* buffer = buffers_.find(handle);
    if (buffer == nullptr) {
        if (data != nullptr) *data = nullptr;
        return 0;
    }
    ++buffer->locks;
    buffer->stamp = 0;  // the plug-in may write through the pointer
    if (data != nullptr) *data = buffer->data.data();
    return handle;
}

std::uint64_t Renderer::stampOf(VertexBuffer& buffer) {
    // Stamps belong to the device that gave them.
    if (buffer.stamp == 0 || buffer.stampDevice != device_) {
        // A buffer drawn again without a lock in between keeps its stamp, which tells the device
        // that its bytes are the same.
        buffer.stamp = device_->NewMemoryStamp();
        buffer.stampDevice = device_;
    }
    return buffer.stamp;
}

void Renderer::prepare_pass(int, int) {
    if (device_ != nullptr) device_->SetTexture(0, nullptr);
}

void Renderer::draw_buffer(D3DPRIMITIVETYPE type, int handle, int first, UINT primitiveCount, int) {
    VertexBuffer* buffer = buffers_.find(handle);
    if (device_ == nullptr || buffer == nullptr) return;
    const std::uint64_t start = first < 0 ? 0 : std::uint64_t(first);
    const std::uint64_t needed = verticesForPrimitives(type, primitiveCount);
    // With 10 vertices and first at 6, one listed triangle ends at 9 and is drawn; two would end
    // at 12 and are dropped. The 64-bit sum cannot wrap past this test.
    if (needed == 0 || start + needed > buffer->vertexCount) return;
    device_->SetVertexShader(buffer->fvf);
    // The stamp is set right before its draw, since it applies to the next one; 0 means no index
    // stamp.
    device_->SetMemoryStamps(stampOf(*buffer), 0);
    device_->DrawPrimitiveUP(type, primitiveCount, buffer->data.data() + start * buffer->stride, buffer->stride);
}

void Renderer::draw_indexed(D3DPRIMITIVETYPE type, int handle, const WORD* indices, UINT primitiveCount) {
    VertexBuffer* buffer = buffers_.find(handle);
    if (device_ == nullptr || buffer == nullptr || indices == nullptr) return;
    const std::uint64_t count = verticesForPrimitives(type, primitiveCount);
    if (count == 0) return;
    // The indices are checked before the device is touched, so a bad one drops the whole draw and
    // changes no state.
    for (std::uint64_t i = 0; i < count; ++i)
        if (indices[i] >= buffer->vertexCount) return;
    device_->SetVertexShader(buffer->fvf);
    // The indices are the plug-in's memory, of which nothing is known.
    device_->SetMemoryStamps(stampOf(*buffer), 0);
    device_->DrawIndexedPrimitiveUP(type, 0, buffer->vertexCount, primitiveCount, indices, D3DFMT_INDEX16,
                                    buffer->data.data(), buffer->stride);
}

void Renderer::draw_user(D3DPRIMITIVETYPE type, const void* vertices, UINT primitiveCount, int stride) {
    // A negative stride selects the one from set_vertex_format, while an explicit 0 drops the
    // draw. The format comes from set_vertex_format in both cases.
    const UINT used = stride < 0 ? stride_ : UINT(stride);
    if (device_ == nullptr || vertices == nullptr || used == 0 || primitiveCount == 0) return;
    device_->SetVertexShader(fvf_);
    device_->DrawPrimitiveUP(type, primitiveCount, vertices, used);
}

void Renderer::save_state(D3DRENDERSTATETYPE state) {
    if (device_ == nullptr) return;
    DWORD value = 0;
    // A failed read saves nothing and leaves an earlier saved value in place.
    if (device_->GetRenderState(state, &value) == D3D_OK) saved_[state] = value;
}

void Renderer::set_state(D3DRENDERSTATETYPE state, DWORD value) {
    if (device_ != nullptr) device_->SetRenderState(state, value);
}

void Renderer::restore_state(D3DRENDERSTATETYPE state) {
    const auto it = saved_.find(state);
    if (device_ == nullptr || it == saved_.end()) return;
    device_->SetRenderState(state, it->second);
    // Each save serves one restore; a second restore does nothing.
    saved_.erase(it);
}

icamera* Renderer::get_camera() { return camera_; }

void Renderer::reset() {
    // The device, camera and pictures stay attached; handles given out before are no longer to be
    // used.
    buffers_.clear();
    saved_.clear();
    fvf_ = 0;
    stride_ = 0;
}

}  // namespace vireo
