// Where the plug-in's events go: each becomes one line, "name arg arg ...".
#pragma once
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/VireoApi.h"
#include "vireo/HostObjects.h"

namespace vireo {

// "i" a decimal int, "f" a double as %g, "s" the text itself (a null text as "(null)"),
// each after one blank. An unknown letter ends the arguments.
VIREO_API std::string formatEvent(const char* name, const char* format, va_list arguments);

class VIREO_API EventSink : public ieventsink {
public:
    EventSink();
    virtual ~EventSink();

    bool query_interface(const InterfaceId& id, void** out) override;
    void post_event(const char* name, const char* format, va_list arguments) override;

    // Lines are written there (flushed each), none when null.
    void setOutput(std::FILE* output) { output_ = output; }
    // Whether lines are also kept for lines().
    void setKeepLines(bool keep) { keep_ = keep; }
    const std::vector<std::string>& lines() const { return lines_; }
    // Called with each line as it is posted, on the thread that posts it (a window's).
    void setListener(std::function<void(const std::string&)> listener) { listener_ = std::move(listener); }
    void clearLines() { lines_.clear(); }

private:
    std::FILE* output_ = nullptr;
    bool keep_ = true;
    std::vector<std::string> lines_;
    std::function<void(const std::string&)> listener_;
};

}  // namespace vireo
