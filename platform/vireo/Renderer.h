// The host renderer, its camera and viewport, in slot order.
#pragma once
#include "d3d8/d3dx8.h"
#include "vireo/Box3d.h"
#include "win32/Rect.h"

class iviewport {
public:
    virtual int get_height() = 0;
    virtual int get_width() = 0;
    // Top-left corner of the viewport on the screen, pixels.
    virtual void get_origin(int* x, int* y) = 0;
    // Clips a projected rectangle to the viewport.
    virtual void adjust_rect(RECT* rect) = 0;
};

class icamera {
public:
    virtual D3DVECTOR get_position() = 0;
    virtual void project_box(const _box3d* box, RECT* out, int flags) = 0;
    // Each result is (screen x, screen y, depth 0..1, 1/w).
    virtual void project_points(const D3DVECTOR* points, D3DXVECTOR4* results, int count, int flags) = 0;
    virtual void project_point(float* x, float* y, const D3DVECTOR* point, const D3DMATRIX* world) = 0;
    virtual void project_to_screen(float* x, float* y, float* depth, const D3DVECTOR* point, int flags) = 0;
    virtual iviewport* get_viewport() = 0;
};

class irenderer {
public:
    virtual IDirect3DDevice8* get_device() = 0;
    virtual bool begin_custom_draw() = 0;
    virtual bool end_custom_draw() = 0;
    virtual void release_buffer(int handle) = 0;
    virtual void set_vertex_format(DWORD fvf, UINT stride) = 0;
    virtual bool get_transform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* out) = 0;
    // kind 1: drawn by the renderer, kind 2: scratch; -1 when no buffer could be made.
    virtual int create_buffer(UINT vertexCount, DWORD fvf, int reserved, int kind) = 0;
    virtual void unlock_buffer_object(std::intptr_t lock) = 0;
    virtual void unlock_buffer(int handle) = 0;
    // Nonzero on success; the value can be handed to unlock_buffer_object.
    virtual std::intptr_t lock_buffer(int handle, DWORD flags, void** data) = 0;
    virtual void prepare_pass(int a, int b) = 0;
    // first -1: from the start of the buffer.
    virtual void draw_buffer(D3DPRIMITIVETYPE type, int handle, int first, UINT primitiveCount, int reserved) = 0;
    virtual void draw_indexed(D3DPRIMITIVETYPE type, int handle, const WORD* indices, UINT primitiveCount) = 0;
    // stride -1: the stride of the current vertex format.
    virtual void draw_user(D3DPRIMITIVETYPE type, const void* vertices, UINT primitiveCount, int stride) = 0;
    virtual void save_state(D3DRENDERSTATETYPE state) = 0;
    virtual void set_state(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual void restore_state(D3DRENDERSTATETYPE state) = 0;
    virtual icamera* get_camera() = 0;
};
