/*
 * Sends a named event with printf-like arguments to the scene's event log or, when there is none,
 * to the host's event sink.
 */
#include "plugin/HostNotifications.h"

#include <cstdarg>

#include "model/MoleculeScene.h"
#include "plugin/EventLog.h"
#include "plugin/PluginObject.h"

// One gate for the whole process: while false, events are dropped, not queued for later.
bool eventGate = true;

void notifyHost(MoleculeScene* scene, const char* name, const char* format, ...) {
    if (!eventGate || scene == nullptr) return;
    if (scene->eventLog != nullptr) {
        va_list arguments;
        va_start(arguments, format);
        scene->eventLog->record(name, format, arguments);
        va_end(arguments);
        return;
    }
    PluginObject* object = scene->eventSink;
    if (object == nullptr || object->eventSink == nullptr) return;
    va_list arguments;
    va_start(arguments, format);
    object->eventSink->post_event(name, format, arguments);
    va_end(arguments);
}
