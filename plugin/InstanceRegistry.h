// Process-wide map from instance id to the object's main interface.
#pragma once
#include <cstdint>
#include <map>

#include "vireo/PluginInterfaces.h"

class InstanceRegistry {
public:
    bool contains(std::uint32_t id);
    // Adds the pair when the id is absent; always reports true.
    bool insert(std::uint32_t id, iplugininstance* object);
    // Destroys the object registered under id and forgets it.
    void destroy(std::uint32_t id);
    // Drops every entry naming an object that destroyed itself through release, so a later
    // DestroyInstance of its id does not reach freed memory.
    void forget(const iplugininstance* object);

    static InstanceRegistry& instance();

private:
    // Entries are freed with the registry; the objects they point to are not destroyed.
    std::map<std::uint32_t, iplugininstance*> entries_;
};
