/*
 * Runs a file dialog with one hold on the process lock released, then tells the command whether
 * the things it started on still exist.
 */
#include "plugin/UnlockedDialog.h"

#include <cstdint>

#include "plugin/PluginObject.h"
#include "plugin/ProcessLock.h"

bool askUnlocked(PluginObject& plugin, bool (*ask)(std::string& path), std::string& path) {
    PluginObject* object = &plugin;
    const MoleculeScene* scene = plugin.scene;
    const std::uint64_t serial = plugin.sceneSerial;
    LeaveCriticalSection(&ProcessLock);
    const bool chosen = ask(path);
    EnterCriticalSection(&ProcessLock);
    // Another thread may have destroyed the object, or replaced its scene, meanwhile.
    if (!PluginObject::isLive(object)) return false;
    // The serial is compared as well because a new scene can be allocated at the old one's
    // address.
    return chosen && object->scene == scene && scene != nullptr && object->sceneSerial == serial;
}
