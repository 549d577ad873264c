/*
 * Stores events as typed values and later sends them through notifyHost again in the order they
 * arrived. record copies names and texts into strings, so the caller's pointers need not outlive
 * the call, and replay chooses the notifyHost call by the number of stored arguments.
 */
#include "model/EventLog.h"

#include <cstdarg>

#include "model/HostNotifications.h"

namespace {

int passed(int value) { return value; }
double passed(double value) { return value; }
// Text goes through the variadic call as a plain pointer, valid only while the stored event lives.
const char* passed(const std::string& value) { return value.c_str(); }

}  // namespace

void EventLog::record(const char* name, const char* format, va_list arguments) {
    Event event;
    event.name = name ? name : "";
    event.nullFormat = format == nullptr;
    event.format = format ? format : "";
    for (const char* f = format; f && *f; ++f) {
        switch (*f) {
            case 'i': event.arguments.emplace_back(va_arg(arguments, int)); break;
            case 'f': event.arguments.emplace_back(va_arg(arguments, double)); break;
            case 's': {
                const char* text = va_arg(arguments, const char*);
                event.arguments.emplace_back(std::string(text ? text : ""));
                break;
            }
            // An unknown letter consumes no argument, so "ixf" reads an int and then a double.
            default: break;
        }
    }
    events_.push_back(std::move(event));
}

bool EventLog::contains(const std::string& name) const {
    for (const Event& e : events_)
        if (e.name == name) return true;
    return false;
}

void EventLog::replay(MoleculeScene* scene) {
    std::vector<Event> events;
    // The list is emptied before sending, so an event recorded here during the replay lands in
    // events_ and does not disturb the loop.
    events.swap(events_);
    for (const Event& e : events) {
        const char* format = e.nullFormat ? nullptr : e.format.c_str();
        const auto& a = e.arguments;
        // The plug-in's events carry at most two arguments.
        switch (a.size()) {
            case 0: notifyHost(scene, e.name.c_str(), format); break;
            case 1: std::visit([&](const auto& x) { notifyHost(scene, e.name.c_str(), format, passed(x)); }, a[0]); break;
            case 2:
                std::visit([&](const auto& x, const auto& y) { notifyHost(scene, e.name.c_str(), format, passed(x), passed(y)); },
                           a[0], a[1]);
                break;
            default: break;
        }
    }
}
