/*
 * Copies each event's variable arguments into values the log owns, so they outlive the call that
 * passed them.
 */
#include "model/EventLog.h"

#include <cstdarg>

void EventLog::record(const char* name, const char* format, va_list arguments) {
    Event event;
    event.name = name ? name : "";
    // Kept apart from an empty format, so that a replay can pass null again.
    event.nullFormat = format == nullptr;
    event.format = format ? format : "";
    // The letters alone tell va_arg what type to read, so they must match the arguments in order.
    for (const char* f = format; f && *f; ++f) {
        switch (*f) {
            case 'i': event.arguments.emplace_back(va_arg(arguments, int)); break;
            case 'f': event.arguments.emplace_back(va_arg(arguments, double)); break;
            case 's': {
                const char* text = va_arg(arguments, const char*);
                event.arguments.emplace_back(std::string(text ? text : ""));
                break;
            }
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

std::vector<EventLog::Event> EventLog::take() {
    std::vector<Event> events;
    // The swap empties the log before the caller handles the events.
    events.swap(events_);
    return events;
}
