// One plug-in object of the loaded library, set up as every host (orvex-run, the window)
// hosts it, and the pointer input the way the window gives it.
#pragma once
#include <string>

#include "engine/PluginLoader.h"
#include "engine/VireoApi.h"
#include "vireo/PluginInterfaces.h"

namespace vireo {

class VIREO_API Session {
public:
    static constexpr std::uint32_t kInstanceId = 1;

    explicit Session(PluginLoader& loader);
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
    bool started() const { return instance_ != nullptr; }

    // The host's drag rotation follows the pointer, then "st_down" X:Y, "st_moved" X:Y,
    // "st_up" are sent.
    void pointerDown(int x, int y);
    void pointerMove(int x, int y);
    void pointerUp();
    // A click as the window makes it: move, a frame (so the hover is under the pointer),
    // press, "selectedatom" with the element, release.
    void click(int x, int y, const std::string& element);

private:
    PluginLoader& loader_;
    iplugininstance* instance_ = nullptr;
    idrawable* drawable_ = nullptr;
    iproperties* properties_ = nullptr;
};

}  // namespace vireo
