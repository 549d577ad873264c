/*
 * Gives drawing an OpenGL context without a window and hands the finished picture back as bytes.
 * create takes a share of the one EGL display, makes a context on it, checks the driver's version
 * and lets resize build the framebuffers; after that a frame is beginFrame, the caller's drawing,
 * then readPixels. resize, beginFrame and readPixels make the context current themselves, while
 * the two helpers that make and delete framebuffers rely on their caller for that. The display and
 * its user count are shared by the whole process under a mutex, and the destructor gives the share
 * back last.
 */
#include "gl/HeadlessContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "gl/GLApi.h"

namespace vireo {
namespace {

// An EGL display is shared by every context on it and terminating it ends them all, so
// it is terminated only when the last context goes.
std::mutex displayMutex;
// EGL_NO_DISPLAY exactly while displayUsers is 0; both change only with displayMutex held.
EGLDisplay sharedDisplay = EGL_NO_DISPLAY;
int displayUsers = 0;

// Matches whole names in a space-separated list. Looking for "EGL_EXT_foo" in "EGL_EXT_foobar
// EGL_EXT_foo", the first hit is followed by 'b' and is passed over, and the second ends the list
// and counts. A null list, which eglQueryString gives on failure, has no extensions.
bool hasExtension(const char* list, const char* name) {
    if (list == nullptr) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// eglGetError also resets the error, so call this straight after the EGL call that failed, before
// any other.
std::string eglErrorText(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

// Each display returned counts one user and must be matched by one releaseDisplay. On failure the
// count stays as it was, so nothing is to be released.
EGLDisplay acquireDisplay(std::string* error) {
    std::lock_guard<std::mutex> lock(displayMutex);
    if (displayUsers > 0) {
        ++displayUsers;
        return sharedDisplay;
    }
    EGLDisplay display = EGL_NO_DISPLAY;
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        // Having the extension's name in the list does not promise the entry point, so both are
        // checked; without either, display stays EGL_NO_DISPLAY and the default is tried below.
        if (getPlatformDisplay != nullptr)
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    EGLint major = 0, minor = 0;
    // A surfaceless display that will not initialise is dropped here, so that the default display
    // gets its turn instead of the whole call failing.
    if (display != EGL_NO_DISPLAY && !eglInitialize(display, &major, &minor)) display = EGL_NO_DISPLAY;
    if (display == EGL_NO_DISPLAY) {
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
            *error = eglErrorText("initialising an EGL display (surfaceless or default)") +
                     "; is an EGL driver such as Mesa's (libegl-mesa0) installed?";
            return EGL_NO_DISPLAY;
        }
    }
    sharedDisplay = display;
    displayUsers = 1;
    return display;
}

// Call once for each successful acquireDisplay. The handle is cleared with the last user, and the
// next acquireDisplay initialises afresh.
void releaseDisplay() {
    std::lock_guard<std::mutex> lock(displayMutex);
    if (--displayUsers == 0) {
        eglTerminate(sharedDisplay);
        sharedDisplay = EGL_NO_DISPLAY;
    }
}

}  // namespace

std::unique_ptr<HeadlessContext> HeadlessContext::create(int width, int height, int samples, std::string* error) {
    std::string scratch;
    if (error == nullptr) error = &scratch;
    if (width <= 0 || height <= 0) {
        *error = "the framebuffer needs a positive size, not " + std::to_string(width) + "x" + std::to_string(height);
        return nullptr;
    }
    EGLDisplay display = acquireDisplay(error);
    if (display == EGL_NO_DISPLAY) return nullptr;

    std::unique_ptr<HeadlessContext> ctx(new HeadlessContext);
    // From here on the destructor owns the display share: each early return below destroys ctx,
    // which releases whatever has been made so far.
    ctx->display_ = display;
    // The bound API decides what kind of context eglCreateContext makes, and EGL starts out with
    // OpenGL ES, so this must come first.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *error = eglErrorText("selecting desktop OpenGL (eglBindAPI)");
        return nullptr;
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs == 0) {
        *error = "no EGL configuration renders desktop OpenGL into a pbuffer";
        return nullptr;
    }
    // The default context is the compatibility profile, which keeps fixed-function drawing.
    ctx->context_ = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (ctx->context_ == EGL_NO_CONTEXT) {
        ctx->context_ = nullptr;
        *error = eglErrorText("creating an OpenGL context");
        return nullptr;
    }
    // Drawing goes to framebuffer objects; a window-system surface is only needed where the
    // display cannot make a context current without one.
    if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        // One pixel is enough, since this surface only serves to make the context current.
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        ctx->surface_ = eglCreatePbufferSurface(display, config, pbufferAttributes);
        if (ctx->surface_ == EGL_NO_SURFACE) {
            ctx->surface_ = nullptr;
            *error = eglErrorText("creating a pbuffer surface");
            return nullptr;
        }
    }
    if (!ctx->makeCurrent()) {
        *error = eglErrorText("making the OpenGL context current");
        return nullptr;
    }
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ctx->renderer_ = renderer != nullptr ? renderer : "";
    int major = 0, minor = 0;
    // The version string must start with its numbers: "4.5 (Compatibility Profile) Mesa" gives 4
    // and 5 and passes, "2.1 Mesa" is too old, and "OpenGL ES 3.2" yields no number and is
    // refused.
    if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2 || major < 3) {
        *error = std::string("OpenGL 3.0 or later with the fixed-function pipeline is needed; the driver gives ") +
                 (version != nullptr ? version : "none");
        return nullptr;
    }
    // Must be set before resize, whose makeFramebuffers reads it.
    ctx->requestedSamples_ = samples;
    if (!ctx->resize(width, height, error)) return nullptr;
    return ctx;
}

// The order matters: the framebuffers can only be deleted while their context is current, the
// context is unbound so that destroying it takes effect at once, and the display goes last because
// the others live on it. A context that was never created skips the OpenGL part.
HeadlessContext::~HeadlessContext() {
    if (display_ == nullptr) return;
    if (context_ != nullptr) {
        makeCurrent();
        deleteFramebuffers();
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    if (surface_ != nullptr) eglDestroySurface(display_, surface_);
    eglReleaseThread();
    releaseDisplay();
}

bool HeadlessContext::makeCurrent() {
    EGLSurface surface = surface_ != nullptr ? static_cast<EGLSurface>(surface_) : EGL_NO_SURFACE;
    return eglMakeCurrent(display_, surface, surface, context_) == EGL_TRUE;
}

// Needs the context current. OpenGL ignores the name 0 when deleting, so this also works on a
// half-made set or on none. Zeroing the names makes a second call harmless and tells resize that
// there is no framebuffer to keep.
void HeadlessContext::deleteFramebuffers() {
    const GLuint fbos[2] = {drawFbo_, resolveFbo_};
    const GLuint rbs[3] = {colourRb_, depthRb_, resolveRb_};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(2, fbos);
    glDeleteRenderbuffers(3, rbs);
    drawFbo_ = colourRb_ = depthRb_ = resolveFbo_ = resolveRb_ = 0;
}

// Requests refused before the old framebuffers are deleted leave the size and picture as they
// were. A new size starts with new framebuffers, so the old picture is lost.
bool HeadlessContext::resize(int width, int height, std::string* error) {
    std::string scratch;
    if (error == nullptr) error = &scratch;
    if (width <= 0 || height <= 0) {
        *error = "the framebuffer needs a positive size, not " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    if (!makeCurrent()) {
        *error = eglErrorText("making the OpenGL context current");
        return false;
    }
    // The size alone is not proof enough: without a framebuffer, it still has to be built.
    if (width == width_ && height == height_ && drawFbo_ != 0) return true;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) {
        *error = "the framebuffer may be at most " + std::to_string(maxSize) + " pixels on a side";
        return false;
    }
    deleteFramebuffers();
    width_ = width;
    height_ = height;
    if (makeFramebuffers(error)) return true;
    // The old framebuffers are already gone, so a failure leaves none and a size of 0x0.
    // readPixels then returns an empty vector, and a later resize to any positive size builds
    // again.
    deleteFramebuffers();
    width_ = height_ = 0;
    return false;
}

bool HeadlessContext::makeFramebuffers(std::string* error) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // The request is held between 0 and the driver's limit: 8 asked with a limit of 4 gives 4, and
    // -1 gives 0.
    int samples = std::min(std::max(requestedSamples_, 0), static_cast<int>(maxSamples));
    // Without multisampling one framebuffer is both drawn and read; with it, a plain one
    // receives the resolved picture. Colour has no alpha channel, like a screen: blending
    // sees destination alpha 1 and the picture read back is opaque.
    for (;; samples = 0) {
        samples_ = samples;
        if (makeFramebuffer(samples, GL_RGB8, width_, height_, &drawFbo_, &colourRb_, &depthRb_)) break;
        if (samples == 0) {
            *error = "the driver cannot make a colour and 24-bit depth framebuffer of " + std::to_string(width_) +
                     "x" + std::to_string(height_);
            return false;
        }
        // Clears what the failed multisampled try left behind before the plain one stores its
        // names in the same fields.
        deleteFramebuffers();
    }
    // samples_ is what was really made, which may be 0 after a fallback; then drawFbo_ is read
    // directly and no second framebuffer is needed.
    if (samples_ > 0) {
        glGenFramebuffers(1, &resolveFbo_);
        glGenRenderbuffers(1, &resolveRb_);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveRb_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, width_, height_);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRb_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            *error = "the driver cannot make the framebuffer that multisampled pictures are resolved into";
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    glViewport(0, 0, width_, height_);
    return true;
}

void HeadlessContext::beginFrame() {
    makeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    glViewport(0, 0, width_, height_);
    // glClear obeys the scissor and the write masks, so state left by earlier drawing could keep
    // part of the old frame. They are opened for the clear and put back by glPopAttrib.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    // background_ is packed as 0xAARRGGBB: 0xFF336699 gives red 0x33 / 255 = 0.2, green 0.4, blue
    // 0.6 and alpha 1.
    glClearColor(((background_ >> 16) & 0xFF) / 255.0f, ((background_ >> 8) & 0xFF) / 255.0f,
                 (background_ & 0xFF) / 255.0f, ((background_ >> 24) & 0xFF) / 255.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPopAttrib();
}

std::vector<std::uint8_t> HeadlessContext::readPixels() {
    std::vector<std::uint8_t> rows(std::size_t(width_) * height_ * 4);
    // Without a framebuffer the size is 0x0 and the result is empty; if the context cannot be made
    // current, the rows come back at full size but all zero.
    if (rows.empty() || !makeCurrent()) return rows;
    GLuint source = drawFbo_;
    // glReadPixels cannot read a multisampled framebuffer, so the samples are first resolved into
    // the plain one. Source and target rectangles must be equal for such a blit.
    if (samples_ > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = resolveFbo_;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // With a pack buffer bound, OpenGL would take the pointer given to glReadPixels as an offset
    // into that buffer. The pushed client state keeps the caller's pixel-store settings.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    std::vector<std::uint8_t> bottomUp(rows.size());
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glPopClientAttrib();
    // Puts the drawing framebuffer back on both targets, so that drawing can go on after a read.
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    // OpenGL's rows start at the bottom.
    const std::size_t stride = std::size_t(width_) * 4;
    // Turns the picture over: with a height of 3, row 0 comes from row 2, row 1 from itself and
    // row 2 from row 0.
    for (int y = 0; y < height_; ++y)
        std::memcpy(rows.data() + y * stride, bottomUp.data() + (height_ - 1 - y) * stride, stride);
    return rows;
}

}  // namespace vireo
