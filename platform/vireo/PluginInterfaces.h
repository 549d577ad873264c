// The interfaces a plug-in object offers its host, in slot order, and the two entry points.
#pragma once
#include <cstdint>

#include "d3d8/d3d8types.h"
#include "vireo/HostObjects.h"
#include "vireo/InterfaceId.h"

class iraytest;

// Filled by fill_info. The host reaches a plug-in's ray test through rayTest: no interface
// id hands it out.
struct PluginInfo {
    std::int32_t size;
    std::int32_t drawable;
    std::int32_t commands;
    iraytest* rayTest;
};

// Name and argument of one command, zero-terminated 16-bit texts.
struct CommandRecord {
    const char16_t* name;
    const char16_t* argument;
};

class iplugininstance {
public:
    virtual void release() = 0;
    virtual bool query_interface(const InterfaceId& id, void** out) = 0;
    virtual void fill_info(PluginInfo* info) = 0;
    virtual bool link_host(ihostobject* host) = 0;
    virtual void set_owner(iowner* owner) = 0;
    virtual std::int32_t command(std::int32_t unused, const CommandRecord* record) = 0;
    virtual void destroy(int flags) = 0;
    virtual void on_owner_set() = 0;
};

class ibaseplugin {
public:
    virtual void release() = 0;
    virtual bool query_interface(const InterfaceId& id, void** out) = 0;
    virtual bool accepts_object(ihostobject* object) = 0;
    virtual void attach_object(ihostobject* object) = 0;
    virtual int get_interface_ids(InterfaceId* ids, int capacity) = 0;
};

class idrawable {
public:
    virtual void release() = 0;
    virtual bool query_interface(const InterfaceId& id, void** out) = 0;
    virtual bool draw(std::int32_t unused, bool* drawn) = 0;
    virtual void idle(std::int32_t value) = 0;
};

class iraytest {
public:
    virtual void release() = 0;
    virtual bool query_interface(const InterfaceId& id, void** out) = 0;
    // True on a hit; the hit point in the molecule's scene space goes to *hit.
    virtual bool test_ray(const D3DVECTOR* origin, const D3DVECTOR* direction, D3DVECTOR* hit, std::int32_t a,
                          std::int32_t b, bool* handled) = 0;
    virtual int test_second(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t e,
                            bool* handled) = 0;
    virtual int test_third(std::int32_t a, std::int32_t b, std::int32_t c, bool* handled) = 0;
};

class iproperties {
public:
    virtual bool query_interface(const InterfaceId& id, void** out) = 0;
    virtual void properties_changed(std::int32_t unused) = 0;
    virtual void idle(std::int32_t value) = 0;
};

extern "C" {
using CreateInstanceFn = std::uint8_t (*)(const char* className, std::uint32_t id, iplugininstance** result);
using DestroyInstanceFn = void (*)(std::uint32_t id);
}
