#include "plugin/HostNotifications.h"

#include <cstdarg>

#include "model/MoleculeScene.h"
#include "plugin/PluginObject.h"

bool eventGate = true;

void notifyHost(MoleculeScene* scene, const char* name, const char* format, ...) {
    if (!eventGate || scene == nullptr) return;
    PluginObject* object = scene->eventSink;
    if (object == nullptr || object->eventSink == nullptr) return;
    va_list arguments;
    va_start(arguments, format);
    object->eventSink->post_event(name, format, arguments);
    va_end(arguments);
}
