// The host object that owns the plug-in; its properties are 16-bit texts.
#pragma once
#include <map>
#include <string>

#include "engine/VireoApi.h"
#include "vireo/HostObjects.h"

namespace vireo {

class VIREO_API Owner : public iowner {
public:
    Owner();
    virtual ~Owner();

    // The owner offers no interfaces.
    bool query_interface(const InterfaceId& id, void** out) override;
    bool has_property(const char* name) override;
    // Valid until the property is set again or removed.
    const char16_t* get_property(const char* name) override;

    void setProperty(const std::string& name, const std::u16string& value) { properties_[name] = value; }
    void removeProperty(const std::string& name) { properties_.erase(name); }
    void clear() { properties_.clear(); }

private:
    std::map<std::string, std::u16string> properties_;
};

}  // namespace vireo
