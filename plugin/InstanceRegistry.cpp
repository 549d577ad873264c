/*
 * Keeps the id-to-object map under the process lock. Callers may hold that lock already, so it
 * must allow repeated locking by one thread.
 */
#include "plugin/InstanceRegistry.h"

#include "plugin/ProcessLock.h"

bool InstanceRegistry::contains(std::uint32_t id) {
    ProcessLockGuard lock;
    return entries_.count(id) != 0;
}

bool InstanceRegistry::insert(std::uint32_t id, iplugininstance* object) {
    ProcessLockGuard lock;
    entries_.emplace(id, object);
    return true;
}

void InstanceRegistry::destroy(std::uint32_t id) {
    ProcessLockGuard lock;
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    iplugininstance* object = it->second;
    // Erased before release, because release comes back through forget, which would otherwise
    // erase this entry itself.
    entries_.erase(it);
    object->release();
}

void InstanceRegistry::forget(const iplugininstance* object) {
    ProcessLockGuard lock;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // erase returns the next valid iterator, so the loop does not advance a removed one.
        it = it->second == object ? entries_.erase(it) : std::next(it);
    }
}

InstanceRegistry& InstanceRegistry::instance() {
    static InstanceRegistry registry;
    return registry;
}
