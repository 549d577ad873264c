// Fake host objects for driving a plug-in object directly.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "plugin/EntryPoints.h"
#include "plugin/PluginObject.h"
#include "vireo/Vireo.h"

// Formats events the way our host writes them, so tests read like event logs.
class RecordingSink final : public ieventsink {
public:
    bool query_interface(const InterfaceId&, void**) override { return false; }
    // The letters i, f and s each take one argument from the list; another letter takes none and
    // adds nothing. The name onWarning with the format "i" and the value 6 becomes "onWarning 6".
    // A null format adds " <null>", while an empty one leaves the bare name.
    void post_event(const char* name, const char* format, va_list arguments) override {
        std::string line = name;
        for (const char* f = format; f && *f; ++f) {
            char buffer[64];
            switch (*f) {
                case 'i': std::snprintf(buffer, sizeof buffer, " %d", va_arg(arguments, int)); break;
                // A float passed through variable arguments arrives as a double, so va_arg must
                // ask for double.
                case 'f': std::snprintf(buffer, sizeof buffer, " %g", va_arg(arguments, double)); break;
                case 's': line += " "; line += va_arg(arguments, const char*); buffer[0] = 0; break;
                default: buffer[0] = 0; break;
            }
            line += buffer;
        }
        if (format == nullptr) line += " <null>";
        events.push_back(line);
    }
    std::vector<std::string> events;
};

class LinkHost final : public ihostobject {
public:
    explicit LinkHost(ieventsink* sink) : sink_(sink) {}
    bool query_interface(const InterfaceId& id, void** out) override {
        if (!sameId(id, IID_ieventsink)) return false;
        *out = sink_;
        return true;
    }

private:
    ieventsink* sink_;
};

class FakeOwner final : public iowner {
public:
    bool query_interface(const InterfaceId&, void**) override { return false; }
    bool has_property(const char* name) override {
        ++hasCalls;
        return std::string(name) == "clouds" && hasClouds;
    }
    const char16_t* get_property(const char*) override {
        ++getCalls;
        return value;
    }
    bool hasClouds = true;
    const char16_t* value = u"/tmp/clouds/";
    int hasCalls = 0;
    int getCalls = 0;
};

// One plug-in object made through the entry point, linked to a recording sink.
struct PluginFixture {
    explicit PluginFixture(std::uint32_t id = 4711) : id(id) {
        // CreateInstance refuses an id that is already in use and leaves instance null, so two
        // fixtures alive at once need different ids.
        CreateInstance("zarvoOrvexPlugin", id, &instance);
        object = static_cast<PluginObject*>(instance);
        instance->link_host(&link);
    }
    // The body runs before the members are destroyed, so the plug-in object goes while sink and
    // link still exist.
    ~PluginFixture() { DestroyInstance(id); }

    void command(const std::u16string& name, const std::u16string& argument = u"") {
        // The record only borrows the text of name and argument, which lives until this call
        // returns.
        CommandRecord record{name.c_str(), argument.c_str()};
        instance->command(0, &record);
    }

    std::uint32_t id;
    iplugininstance* instance = nullptr;
    PluginObject* object = nullptr;
    RecordingSink sink;
    LinkHost link{&sink};
};
