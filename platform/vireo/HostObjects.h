// Host scene objects, the owner and the event sink, as the plug-in sees them.
#pragma once
#include <cstdarg>

#include "d3d8/d3dx8math.h"
#include "vireo/InterfaceId.h"

class ihostobject {
public:
    virtual bool query_interface(const InterfaceId& id, void** out) = 0;
};

class ivisibleobject {
public:
    virtual bool query_interface(const InterfaceId& id, void** out) = 0;
    virtual void set_visible(bool visible) = 0;
};

class icollisionobject {
public:
    virtual bool query_interface(const InterfaceId& id, void** out) = 0;
    // The rotation of the drag in progress; the identity while nothing is dragged.
    virtual void get_rotation(D3DXQUATERNION* out) = 0;
};

class iowner {
public:
    virtual bool query_interface(const InterfaceId& id, void** out) = 0;
    virtual bool has_property(const char* name) = 0;
    // 16-bit text, or null.
    virtual const char16_t* get_property(const char* name) = 0;
};

class ieventsink {
public:
    virtual bool query_interface(const InterfaceId& id, void** out) = 0;
    // Format letters: i int32, f double, s narrow text; empty or null: no arguments.
    virtual void post_event(const char* name, const char* format, va_list arguments) = 0;
};
