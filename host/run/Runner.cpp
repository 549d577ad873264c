#include "run/Runner.h"

#include "engine/Engine.h"
#include "engine/Utf16.h"

namespace {

// Each frame is finished before the script goes on: the driver would otherwise queue
// frames without bound, each holding its memory.
void waitForFrame() {
    vireo::Engine& engine = vireo::Engine::instance();
    if (engine.picturesEnabled()) engine.pictures()->waitForFrame();
}

void frame(vireo::Session& session) {
    session.frame();
    waitForFrame();
}

}  // namespace

bool runDirective(vireo::Session& session, const Directive& d, const std::string& picturesOff, std::string& error) {
    vireo::Engine& engine = vireo::Engine::instance();
    using Kind = Directive::Kind;
    switch (d.kind) {
        case Kind::Skip: break;
        case Kind::Size:
            if (!engine.setViewportSize(d.x, d.y, &error)) {
                error = "size: " + error;
                return false;
            }
            break;
        case Kind::Cmd: session.command(d.name, d.text); break;
        case Kind::Frame:
            for (int i = 0; i < d.x; ++i) frame(session);
            break;
        case Kind::Down: session.pointerDown(d.x, d.y); break;
        case Kind::Move: session.pointerMove(d.x, d.y); break;
        case Kind::Up: session.pointerUp(); break;
        case Kind::Click:
            session.click(d.x, d.y, d.text);
            waitForFrame();
            break;
        case Kind::Dialog: engine.dialogs().queueAnswer(d.text); break;
        case Kind::DialogCancel: engine.dialogs().queueCancel(); break;
        case Kind::Png:
            if (!engine.picturesEnabled()) {
                error = "png: no pictures to write: " + picturesOff;
                return false;
            }
            // A script may ask for a picture before any frame: the frame it would see next
            // is drawn for it.
            if (!engine.pictures()->hasPicture()) frame(session);
            if (!engine.writePng(d.text, &error)) {
                error = "png: " + error;
                return false;
            }
            break;
        case Kind::Property:
            engine.owner().setProperty(d.name, vireo::utf8ToUtf16(d.text));
            session.propertiesChanged();
            break;
    }
    return true;
}
