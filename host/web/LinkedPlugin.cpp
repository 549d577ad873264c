// The page's plug-in loader: the plug-in is linked into the module, so "loading" binds its
// two entry points, found by the linker where dlsym would find them in a library.
#include "engine/PluginLoader.h"

extern "C" {
std::uint8_t CreateInstance(const char* className, std::uint32_t id, iplugininstance** result);
void DestroyInstance(std::uint32_t id);
}

namespace vireo {

namespace {
// Stands for the library's handle: there is one linked plug-in, always there.
int linkedPlugin;
}  // namespace

PluginLoader::PluginLoader() = default;

PluginLoader::~PluginLoader() { unload(); }

bool PluginLoader::load(const std::string&) {
    handle_ = &linkedPlugin;
    create_ = &CreateInstance;
    destroy_ = &DestroyInstance;
    error_.clear();
    return true;
}

void PluginLoader::unload() {
    handle_ = nullptr;
    create_ = nullptr;
    destroy_ = nullptr;
}

}  // namespace vireo
