#include "desktop/GlDriverPreload.h"

#include <QGuiApplication>

// After Qt's headers: Xlib's macros (Bool, Status, ...) clash with Qt's names.
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace orvex::desktop {

GlDriverPreload::GlDriverPreload() {
    const QByteArray integration = qgetenv("QT_XCB_GL_INTEGRATION");
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        !(integration.isEmpty() || integration == "xcb_glx"))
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
