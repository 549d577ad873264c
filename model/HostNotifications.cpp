/*
 * An event is dropped while eventGate is false, kept if the scene has an eventLog, and otherwise
 * posted to the host's sink, if there is one. Kept events are replayed through notifyHost, so the
 * same checks apply to them again. A replay therefore needs the scene's eventLog to be null, or
 * the events are merely recorded once more.
 */
#include "model/HostNotifications.h"

#include <cstdarg>
#include <string>

#include "model/EventLog.h"
#include "model/MoleculeScene.h"
#include "model/SceneHost.h"
#include "vireo/HostObjects.h"

namespace {

int passed(int value) { return value; }
double passed(double value) { return value; }
// A std::string cannot pass through C varargs; the pointer stays valid because the taken events
// live until the loop ends.
const char* passed(const std::string& value) { return value.c_str(); }

}  // namespace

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
    ieventsink* sink = scene->host ? scene->host->hostEvents() : nullptr;
    if (sink == nullptr) return;
    va_list arguments;
    va_start(arguments, format);
    sink->post_event(name, format, arguments);
    va_end(arguments);
}

void sendKeptEvents(MoleculeScene* scene, EventLog& log) {
    for (const EventLog::Event& e : log.take()) {
        const char* format = e.nullFormat ? nullptr : e.format.c_str();
        const auto& a = e.arguments;
        // The plug-in's events carry at most two arguments.
        switch (a.size()) {
            case 0: notifyHost(scene, e.name.c_str(), format); break;
            // The visit recovers the stored type, so an int kept under "i" is passed as an int
            // again.
            case 1: std::visit([&](const auto& x) { notifyHost(scene, e.name.c_str(), format, passed(x)); }, a[0]); break;
            case 2:
                std::visit([&](const auto& x, const auto& y) { notifyHost(scene, e.name.c_str(), format, passed(x), passed(y)); },
                           a[0], a[1]);
                break;
            default: break;
        }
    }
}
