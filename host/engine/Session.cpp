/*
 * Keeps one plug-in object alive between start and stop and passes text commands, frames and
 * pointer input on to it. start fills the interface pointers that the other calls test before use,
 * so before start and after stop nothing reaches the plug-in. Pointer input goes to the shared
 * Engine's host object first and then to the plug-in as a text command.
 */
#include "engine/Session.h"

#include "engine/Engine.h"
#include "engine/Utf16.h"

namespace vireo {

namespace {

template <typename T>
T* queryPlugin(iplugininstance* instance, const InterfaceId& id) {
    void* out = nullptr;
    if (!instance->query_interface(id, &out)) return nullptr;
    return static_cast<T*>(out);
}

}  // namespace

Session::Session(PluginLoader& loader) : loader_(loader) {}

Session::~Session() { stop(); }

bool Session::start(std::string& error) {
    iplugininstance* instance = nullptr;
    // A call that reports success but leaves the pointer null counts as a failure too.
    if (!loader_.createInstance()("zarvoOrvexPlugin", kInstanceId, &instance) || instance == nullptr) {
        error = "the plug-in made no object of class zarvoOrvexPlugin";
        return false;
    }
    instance_ = instance;
    Engine& engine = vireo::Engine::instance();
    instance_->link_host(&engine.linkHost());
    instance_->set_owner(&engine.owner());
    if (auto* base = queryPlugin<ibaseplugin>(instance_, IID_ibaseplugin)) {
        ihostobject* object = &engine.hostObject();
        if (base->accepts_object(object)) base->attach_object(object);
    }
    // Either query may give null; frame and propertiesChanged then do nothing.
    drawable_ = queryPlugin<idrawable>(instance_, IID_idrawable);
    properties_ = queryPlugin<iproperties>(instance_, IID_iproperties);
    propertiesChanged();
    return true;
}

void Session::command(const std::string& name, const std::string& argument) {
    if (instance_ == nullptr) return;
    const std::u16string name16 = utf8ToUtf16(name);
    const std::u16string argument16 = utf8ToUtf16(argument);
    // The record borrows the character pointers, so both strings must live until command returns.
    const CommandRecord record{name16.c_str(), argument16.c_str()};
    instance_->command(0, &record);
}

void Session::frame() {
    bool drawn = false;
    if (drawable_ != nullptr) drawable_->draw(0, &drawn);
}

void Session::propertiesChanged() {
    if (properties_ != nullptr) properties_->properties_changed(0);
}

void Session::stop() {
    if (instance_ == nullptr) return;
    // Cleared before the destroy call, so started() is already false during it and a second stop,
    // such as the destructor's, returns at once.
    instance_ = nullptr;
    drawable_ = nullptr;
    properties_ = nullptr;
    loader_.destroyInstance()(kInstanceId);
}

namespace {

std::string point(int x, int y) { return std::to_string(x) + ":" + std::to_string(y); }

}  // namespace

void Session::pointerDown(int x, int y) {
    Engine::instance().hostObject().pointerDown(x, y);
    command("st_down", point(x, y));
}

void Session::pointerMove(int x, int y) {
    Engine::instance().hostObject().pointerMove(x, y);
    command("st_moved", point(x, y));
}

void Session::pointerUp() {
    Engine::instance().hostObject().pointerUp();
    command("st_up", "");
}

void Session::click(int x, int y, const std::string& element) {
    pointerMove(x, y);
    frame();
    pointerDown(x, y);
    command("selectedatom", element);
    pointerUp();
}

}  // namespace vireo
