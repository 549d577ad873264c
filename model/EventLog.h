// Events kept back instead of sent, to be sent later in the same order or dropped: a
// molecule built aside tells the host about its atoms only once it replaces the old one.
#pragma once
#include <cstdarg>
#include <string>
#include <variant>
#include <vector>

class EventLog {
public:
    using Argument = std::variant<int, double, std::string>;

    // Takes the arguments as notifyHost reads them ("i" int, "f" double, "s" text).
    void record(const char* name, const char* format, va_list arguments);
    struct Event {
        std::string name;
        bool nullFormat = false;
        std::string format;
        std::vector<Argument> arguments;
    };
    // The kept events in order; the log is empty after.
    std::vector<Event> take();
    void clear() { events_.clear(); }
    bool empty() const { return events_.empty(); }
    bool contains(const std::string& name) const;

private:
    std::vector<Event> events_;
};
