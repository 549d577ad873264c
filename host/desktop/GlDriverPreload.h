// The OpenGL driver loaded on a second thread while the window is built. The driver is a large
// library, and loading it is a good part of what the first window with OpenGL waits for before
// it can be mapped; once it is in the process, the window's own connection finds it there. It
// stays loaded while this holds its own display connection, so finish only after the window
// was shown.
#pragma once
#include <thread>

namespace orvex::desktop {

class GlDriverPreload {
public:
    // Starts the loading where Qt draws through GLX on X11 and the process may use more than
    // one processor; else does nothing.
    GlDriverPreload();
    ~GlDriverPreload();
    GlDriverPreload(const GlDriverPreload&) = delete;
    GlDriverPreload& operator=(const GlDriverPreload&) = delete;

    // Waits for the loading and closes its connection.
    void finish();

private:
    std::thread thread_;
    void* display_ = nullptr;  // an Xlib Display, kept out of this header
};

}  // namespace orvex::desktop
