/*
 * Looks up the owner's properties by name. A null name counts as missing.
 */
#include "engine/Owner.h"

namespace vireo {

Owner::Owner() = default;
Owner::~Owner() = default;

bool Owner::query_interface(const InterfaceId&, void**) { return false; }

bool Owner::has_property(const char* name) { return name != nullptr && properties_.count(name) != 0; }

const char16_t* Owner::get_property(const char* name) {
    if (name == nullptr) return nullptr;
    const auto it = properties_.find(name);
    // Null means missing; a property set to an empty text gives a valid pointer.
    return it != properties_.end() ? it->second.c_str() : nullptr;
}

}  // namespace vireo
