/*
 * Decides where an event goes: dropped while the gate is off or without a scene, kept if the scene
 * has a log, otherwise posted to the host's sink.
 */
#include "model/HostNotifications.h"

#include <cstdarg>

#include "model/MoleculeScene.h"
#include "model/EventLog.h"
#include "model/SceneHost.h"
#include "vireo/Vireo.h"

bool eventGate = true;

void notifyHost(MoleculeScene* scene, const char* name, const char* format, ...) {
    if (!eventGate || scene == nullptr) return;
    // The log is asked before the host, so events are kept even for a scene without one.
    if (scene->eventLog != nullptr) {
        va_list arguments;
        va_start(arguments, format);
        scene->eventLog->record(name, format, arguments);
        va_end(arguments);
        return;
    }
    ieventsink* sink = scene->host ? scene->host->hostEvents() : nullptr;
    if (sink == nullptr) return;
    va_list arguments;
    va_start(arguments, format);
    sink->post_event(name, format, arguments);
    va_end(arguments);
}
