// Loads a plug-in library and finds its two entry points.
#pragma once
#include <string>

#include "engine/VireoApi.h"
#include "vireo/PluginInterfaces.h"

namespace vireo {

class VIREO_API PluginLoader {
public:
    PluginLoader();
    // Unloads the library.
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // False with error() set when the library cannot be loaded or lacks an entry point.
    bool load(const std::string& path);
    void unload();
    bool loaded() const { return handle_ != nullptr; }
    CreateInstanceFn createInstance() const { return create_; }
    DestroyInstanceFn destroyInstance() const { return destroy_; }
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    CreateInstanceFn create_ = nullptr;
    DestroyInstanceFn destroy_ = nullptr;
    std::string error_;
};

}  // namespace vireo
