// The renderer the plug-in draws through: frames, vertex buffers, render-state saving.
#pragma once
#include <map>

#include "engine/Camera.h"
#include "engine/Pictures.h"
#include "engine/VertexBuffers.h"
#include "engine/VireoApi.h"
#include "vireo/Renderer.h"

namespace vireo {

class VIREO_API Renderer : public irenderer {
public:
    Renderer();
    virtual ~Renderer();

    IDirect3DDevice8* get_device() override;
    // With pictures on, opens a cleared picture frame; then sets D3DTS_VIEW and
    // D3DTS_PROJECTION from the camera (nothing without one).
    bool begin_custom_draw() override;
    // Closes the picture frame; a second call does nothing.
    bool end_custom_draw() override;
    void release_buffer(int handle) override;
    void set_vertex_format(DWORD fvf, UINT stride) override;
    bool get_transform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* out) override;
    int create_buffer(UINT vertexCount, DWORD fvf, int reserved, int kind) override;
    void unlock_buffer_object(std::intptr_t lock) override;
    void unlock_buffer(int handle) override;
    // The lock value is the handle itself (handles are never 0).
    std::intptr_t lock_buffer(int handle, DWORD flags, void** data) override;
    void prepare_pass(int a, int b) override;
    // A draw that would read past the buffer's end is dropped.
    void draw_buffer(D3DPRIMITIVETYPE type, int handle, int first, UINT primitiveCount, int reserved) override;
    // Dropped as well when an index names no vertex of the buffer.
    void draw_indexed(D3DPRIMITIVETYPE type, int handle, const WORD* indices, UINT primitiveCount) override;
    void draw_user(D3DPRIMITIVETYPE type, const void* vertices, UINT primitiveCount, int stride) override;
    // One saved value per state: a second save replaces the first.
    void save_state(D3DRENDERSTATETYPE state) override;
    void set_state(D3DRENDERSTATETYPE state, DWORD value) override;
    // Nothing when the state was not saved.
    void restore_state(D3DRENDERSTATETYPE state) override;
    icamera* get_camera() override;

    void setDevice(IDirect3DDevice8* device) { device_ = device; }
    void setCamera(Camera* camera) { camera_ = camera; }
    // Null: frames draw no pictures. Not owned.
    void setPictures(Pictures* pictures);
    VertexBuffers& buffers() { return buffers_; }
    DWORD vertexFormat() const { return fvf_; }
    UINT vertexStride() const { return stride_; }
    // Forgets buffers, saved states and the vertex format.
    void reset();

private:
    std::uint64_t stampOf(VertexBuffer& buffer);

    IDirect3DDevice8* device_ = nullptr;
    Camera* camera_ = nullptr;
    Pictures* pictures_ = nullptr;
    bool pictureOpen_ = false;
    VertexBuffers buffers_;
    std::map<DWORD, DWORD> saved_;
    DWORD fvf_ = 0;
    UINT stride_ = 0;
};

}  // namespace vireo
