/*
 * Turns a posted event into one text line and hands it on in a fixed order: to the output file, to
 * the kept lines, then to the listener. post_event formats once through formatEvent, so all three
 * get the same text. Callers reach the sink through query_interface.
 */
#include "engine/EventSink.h"

#include <cstdint>

namespace vireo {

std::string formatEvent(const char* name, const char* format, va_list arguments) {
    std::string line = name != nullptr ? name : "";
    if (format == nullptr) return line;
    char number[64];
    // Each known letter takes one argument, in order: name "hit", format "if" with 3 and 0.5 gives
    // "hit 3 0.5".
    for (const char* letter = format; *letter != '\0'; ++letter) {
        switch (*letter) {
            case 'i':
                std::snprintf(number, sizeof number, " %d", int(va_arg(arguments, std::int32_t)));
                line += number;
                break;
            case 'f':
                std::snprintf(number, sizeof number, " %g", va_arg(arguments, double));
                line += number;
                break;
            case 's': {
                const char* text = va_arg(arguments, const char*);
                line += ' ';
                line += text != nullptr ? text : "(null)";
                break;
            }
            default:
                // The type of this argument is unknown, so va_arg could not step past it to the
                // next.
                return line;
        }
    }
    return line;
}

EventSink::EventSink() = default;
EventSink::~EventSink() = default;

bool EventSink::query_interface(const InterfaceId& id, void** out) {
    if (!sameId(id, IID_ieventsink)) return false;
    if (out != nullptr) *out = static_cast<ieventsink*>(this);
    return true;
}

void EventSink::post_event(const char* name, const char* format, va_list arguments) {
    const std::string line = formatEvent(name, format, arguments);
    if (output_ != nullptr) {
        std::fputs(line.c_str(), output_);
        std::fputc('\n', output_);
        std::fflush(output_);
    }
    if (keep_) lines_.push_back(line);
    if (listener_) listener_(line);
}

}  // namespace vireo
