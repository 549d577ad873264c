#include "plugin/EntryPoints.h"

#include "plugin/InstanceRegistry.h"
#include "plugin/PluginObject.h"
#include "plugin/ProcessLock.h"
#include "vireo/CComString.h"

std::uint8_t CreateInstance(const char* className, std::uint32_t id, iplugininstance** result) {
    ProcessLockGuard lock;
    InstanceRegistry& registry = InstanceRegistry::instance();
    if (registry.contains(id)) return 0;
    if (className == nullptr || result == nullptr) return 0;
    // An unknown class creates nothing; answering false keeps a host from reading a result
    // that was never written.
    if (CComString(className).Compare("zarvoOrvexPlugin") != 0) return 0;
    auto* object = new PluginObject;
    object->query_interface(IID_iplugininstance, reinterpret_cast<void**>(result));
    object->createScene();
    registry.insert(id, *result);
    return 1;
}

void DestroyInstance(std::uint32_t id) {
    ProcessLockGuard lock;
    InstanceRegistry::instance().destroy(id);
}
