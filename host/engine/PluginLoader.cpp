/*
 * Opens a plug-in library with dlopen and keeps its handle with two entry points; after load
 * returns, all three are set or all are null. The entry points must not be called after unload,
 * another load or destruction.
 */
#include "engine/PluginLoader.h"

#include <dlfcn.h>

namespace vireo {

PluginLoader::PluginLoader() = default;

PluginLoader::~PluginLoader() { unload(); }

bool PluginLoader::load(const std::string& path) {
    unload();
    error_.clear();
    // RTLD_NOW makes an unresolved function fail here instead of at its first call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        error_ = why != nullptr ? why : "cannot load " + path;
        return false;
    }
    create_ = reinterpret_cast<CreateInstanceFn>(dlsym(handle_, "CreateInstance"));
    destroy_ = reinterpret_cast<DestroyInstanceFn>(dlsym(handle_, "DestroyInstance"));
    if (create_ == nullptr || destroy_ == nullptr) {
        dlerror();  // a missing symbol leaves an error pending
        error_ = path + ": no " + (create_ == nullptr ? "CreateInstance" : "DestroyInstance");
        unload();
        return false;
    }
    return true;
}

void PluginLoader::unload() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
    create_ = nullptr;
    destroy_ = nullptr;
}

}  // namespace vireo
