// The host objects library: mesh and configuration objects, fonts.
#pragma once
#include "d3d8/d3d8types.h"
#include "vireo/InterfaceId.h"

// Vertex and index data of a loaded object.
class iobject3d {
public:
    virtual bool query_interface(const InterfaceId& id, void** out) = 0;
    // Vertex count; the stride in bytes and the data go to the out pointers.
    virtual int get_vertices(int* stride, const void** data) = 0;
    // Index count (16-bit triangle-list indices).
    virtual int get_indices(const WORD** data) = 0;
};

class iobject3dx : public iobject3d {};

class iobject {
public:
    virtual void release() = 0;
    virtual bool query_interface(const InterfaceId& id, void** out) = 0;
    virtual bool load(const char* path) = 0;
};

class ifont {
public:
    virtual void release() = 0;
    virtual void set_text(const char* text) = 0;
    virtual int text_width() = 0;
    virtual int text_height() = 0;
    virtual void draw_text(float x, float y, D3DCOLOR argb, const char* text, int flags) = 0;
};

class iobjectslibrary {
public:
    virtual iobject* create_config_object() = 0;
    virtual iobject* create_mesh_object() = 0;
    virtual ifont* create_font(const char* face, int height, int flags) = 0;
};
