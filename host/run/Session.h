// One plug-in object of the loaded library, set up as orvex-run hosts it.
#pragma once
#include <string>

#include "engine/PluginLoader.h"
#include "vireo/PluginInterfaces.h"

class Session {
public:
    static constexpr std::uint32_t kInstanceId = 1;

    explicit Session(vireo::PluginLoader& loader);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Creates the object, links it, sets the owner, attaches it to the host object and sends
    // the properties notice once. False with error set when no object could be made.
    bool start(std::string& error);
    void command(const std::string& name, const std::string& argument);
    void frame();
    void propertiesChanged();
    // Destroys the object; later calls do nothing.
    void stop();

private:
    vireo::PluginLoader& loader_;
    iplugininstance* instance_ = nullptr;
    idrawable* drawable_ = nullptr;
    iproperties* properties_ = nullptr;
};
