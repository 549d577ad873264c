// A stand-in plug-in for orvex-run's tests: it implements the five interfaces minimally and
// reports what the host does to it as events through the host's sink.
//   every command      -> "cmd NAME <ARG>"
//   "rotation"         -> "rotation X Y Z W" (the host object's drag rotation)
//   "save", "open"     -> "dialog OK PATH" after the host's save or open dialog
//   "read NAME"        -> "read SIZE TEXT" or "missing" (the host's resource library)
//   a frame            -> "drawn N", after setting the cull mode on the host's device
//   properties notice  -> "clouds VALUE" or "noclouds"
// FAKE_PLUGIN_REFUSE=1 makes CreateInstance refuse.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/Utf16.h"
#include "vireo/Vireo.h"
#include "win32/FileDialog.h"

namespace {

// Declared ahead of the class so that the pointer below can name it. CreateInstance fills that
// pointer, and destroy clears it so that DestroyInstance finds nothing to delete a second time.
class FakePlugin;
FakePlugin* instance = nullptr;

class FakePlugin final : public iplugininstance {
public:
    virtual ~FakePlugin() = default;
    // Deletes the whole plug-in. Base and Drawable forward their own release here, so releasing
    // through any of these three interfaces ends the others too.
    void release() override { destroy(1); }

    // The drawable, base and properties answers are member objects, not separate allocations, so a
    // pointer handed out lives as long as the plug-in. A null out asks whether the interface
    // exists; an unknown id leaves *out untouched.
    bool query_interface(const InterfaceId& id, void** out) override {
        void* answer = nullptr;
        if (sameId(id, IID_ibaseplugin)) answer = &base_;
        else if (sameId(id, IID_idrawable)) answer = &drawable_;
        else if (sameId(id, IID_iplugininstance)) answer = static_cast<iplugininstance*>(this);
        else if (sameId(id, IID_iproperties)) answer = &properties_;
        else return false;
        if (out != nullptr) *out = answer;
        return true;
    }

    void fill_info(PluginInfo* info) override {
        if (info != nullptr) info->drawable = info->commands = 1;
    }

    // A failed link also clears a sink kept from an earlier host, after which post drops events
    // silently.
    bool link_host(ihostobject* host) override {
        void* sink = nullptr;
        const bool ok = host != nullptr && host->query_interface(IID_ieventsink, &sink);
        sink_ = ok ? static_cast<ieventsink*>(sink) : nullptr;
        return ok;
    }

    void set_owner(iowner* owner) override { owner_ = owner; }

    std::int32_t command(std::int32_t, const CommandRecord* record) override {
        const std::string name = vireo::utf16ToUtf8(record->name);
        const std::string argument = vireo::utf16ToUtf8(record->argument);
        // The angle brackets make an empty argument visible: "save" without one is reported as
        // "cmd save <>".
        post("cmd", "ss", name.c_str(), ("<" + argument + ">").c_str());
        if (name == "rotation") {
            // Starts as all zeros, which is no rotation at all, so a missing collision object
            // shows as "0 0 0 0" and cannot be taken for the identity "0 0 0 1".
            D3DXQUATERNION q{0, 0, 0, 0};
            if (collision_ != nullptr) collision_->get_rotation(&q);
            post("rotation", "ffff", double(q.x), double(q.y), double(q.z), double(q.w));
        } else if (name == "save" || name == "open") {
            char file[260] = "";
            char title[260] = "";
            OPENFILENAMEA dialog{};
            dialog.lStructSize = 76;
            // The written \0 after the pattern and the literal's own terminator together make the
            // double zero that ends a filter list.
            dialog.lpstrFilter = "Orvex files(*.ovx)\0*.ovx\0";
            dialog.lpstrFile = file;
            dialog.nMaxFile = sizeof file;
            dialog.lpstrFileTitle = title;
            dialog.nMaxFileTitle = sizeof title;
            dialog.lpstrTitle = name == "save" ? "Save molecule" : "Load molecule";
            dialog.Flags = 1042;
            dialog.lpstrDefExt = "ovx";
            const BOOL ok = name == "save" ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
            // The buffer starts empty, so a cancelled dialog that writes nothing is reported as 0
            // with an empty path.
            post("dialog", "is", int(ok), file);
        } else if (name == "read") {
            ireslibrary* library = get_ireslib();
            istream_res* stream = library->open_resource(argument.c_str());
            if (stream == nullptr) {
                post("missing", nullptr);
            } else {
                std::string text(std::size_t(stream->size()), '\0');
                int got = 0;
                stream->read_counted(text.data(), stream->size(), &got);
                // The buffer was sized from what the stream promised; cutting it to the bytes
                // delivered keeps padding zeros out of the event.
                text.resize(std::size_t(got));
                stream->end_read();
                library->close_resource(stream);
                post("read", "is", got, text.c_str());
            }
        }
        return 0;
    }

    // Bit 0 decides whether the memory is freed as well. The global is cleared first because
    // nothing of the object may be touched after the delete.
    void destroy(int flags) override {
        instance = nullptr;
        if (flags & 1) delete this;
    }

    void on_owner_set() override {}

    // The letters in format tell the sink how to walk the arguments, so they must match what is
    // passed: i for int, f for double, s for a C string. A null format goes with no arguments.
    void post(const char* name, const char* format, ...) {
        if (sink_ == nullptr) return;
        va_list arguments;
        va_start(arguments, format);
        sink_->post_event(name, format, arguments);
        va_end(arguments);
    }

    struct Base : ibaseplugin {
        FakePlugin* self;
        explicit Base(FakePlugin* p) : self(p) {}
        void release() override { self->release(); }
        bool query_interface(const InterfaceId& id, void** out) override { return self->query_interface(id, out); }
        bool accepts_object(ihostobject* object) override {
            return object != nullptr && object->query_interface(IID_iobject3d, nullptr);
        }
        // The object must not be null; accepts_object is the call that tests for that. The
        // collision object is kept for later "rotation" commands, while the visible one is used
        // once and dropped.
        void attach_object(ihostobject* object) override {
            void* out = nullptr;
            if (object->query_interface(IID_icollisionobject, &out)) self->collision_ = static_cast<icollisionobject*>(out);
            if (object->query_interface(IID_ivisibleobject, &out)) static_cast<ivisibleobject*>(out)->set_visible(true);
            self->post("attached", "i", self->collision_ != nullptr ? 1 : 0);
        }
        // Writes nothing when there is no room, and otherwise names the drawable interface as the
        // single one on offer.
        int get_interface_ids(InterfaceId* ids, int capacity) override {
            if (capacity < 1) return 0;
            ids[0] = IID_idrawable;
            return 1;
        }
    };

    struct Drawable : idrawable {
        FakePlugin* self;
        explicit Drawable(FakePlugin* p) : self(p) {}
        void release() override { self->release(); }
        bool query_interface(const InterfaceId& id, void** out) override { return self->query_interface(id, out); }
        bool draw(std::int32_t, bool* drawn) override {
            *drawn = true;
            // Renderer and device are fetched anew for each frame, so a device the host swaps in
            // between frames is picked up. The state change sits between begin and end, and the
            // counter goes up before posting, so the first frame reports "drawn 1".
            irenderer* renderer = get_irenderer();
            renderer->begin_custom_draw();
            renderer->get_device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
            self->post("drawn", "i", ++self->frames_);
            return renderer->end_custom_draw();
        }
        void idle(std::int32_t) override {}
    };

    struct Properties : iproperties {
        FakePlugin* self;
        explicit Properties(FakePlugin* p) : self(p) {}
        bool query_interface(const InterfaceId& id, void** out) override { return self->query_interface(id, out); }
        // The converted text is a temporary that lives until the post call returns, which is long
        // enough for the sink to read it.
        void properties_changed(std::int32_t) override {
            iowner* owner = self->owner_;
            if (owner != nullptr && owner->has_property("clouds"))
                self->post("clouds", "s", vireo::utf16ToUtf8(owner->get_property("clouds")).c_str());
            else
                self->post("noclouds", "");
        }
        void idle(std::int32_t) override {}
    };

    // The three parts keep a pointer back to this object, so a copied plug-in would have parts
    // that still act on the original.
    Base base_{this};
    Drawable drawable_{this};
    Properties properties_{this};
    ieventsink* sink_ = nullptr;
    iowner* owner_ = nullptr;
    icollisionobject* collision_ = nullptr;
    int frames_ = 0;
};

}  // namespace

extern "C" {

// Exported under its plain C name so the loader can look it up. A refusal returns 0 and leaves
// *result as it was; an unset variable or one starting with another character than 1 does not
// refuse.
__attribute__((visibility("default"))) std::uint8_t CreateInstance(const char* className, std::uint32_t,
                                                                     iplugininstance** result) {
    const char* refuse = std::getenv("FAKE_PLUGIN_REFUSE");
    if (result == nullptr || std::strcmp(className, "zarvoOrvexPlugin") != 0 || (refuse != nullptr && *refuse == '1'))
        return 0;
    instance = new FakePlugin;
    *result = instance;
    return 1;
}

__attribute__((visibility("default"))) void DestroyInstance(std::uint32_t) {
    if (instance != nullptr) instance->destroy(1);
}

}  // extern "C"
