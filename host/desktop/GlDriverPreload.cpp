#include "desktop/GlDriverPreload.h"

#include <QGuiApplication>
#include <sched.h>

// After Qt's headers: Xlib's macros (Bool, Status, ...) clash with Qt's names.
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace orvex::desktop {
namespace {

// With one processor the second thread only takes turns with the first, and its own
// connection to the display is extra work: the start would be slower.
bool severalProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
}

}  // namespace

GlDriverPreload::GlDriverPreload() {
    const QByteArray integration = qgetenv("QT_XCB_GL_INTEGRATION");
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        !(integration.isEmpty() || integration == "xcb_glx") || !severalProcessors())
        return;
    // Xlib connections may be used from any thread (libX11 1.8 calls XInitThreads itself, and
    // Qt's xcb platform calls it before this runs).
    thread_ = std::thread([this] {
        Display* display = XOpenDisplay(nullptr);
        if (display != nullptr) glXQueryExtensionsString(display, DefaultScreen(display));
        display_ = display;
    });
}

GlDriverPreload::~GlDriverPreload() { finish(); }

void GlDriverPreload::finish() {
    if (thread_.joinable()) thread_.join();
    if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
    display_ = nullptr;
}

}  // namespace orvex::desktop
