/*
 * Shared helpers for the drawing contexts, both acting on the current GL context: one blocks until
 * queued commands are done, the other builds a framebuffer from two renderbuffers.
 */
#include "gl/DrawContext.h"

#include "gl/GLApi.h"

namespace vireo {

// Without a fence, glFinish gives the same guarantee. A one-second timeout (the count is in
// nanoseconds) starts another wait, while GL_WAIT_FAILED ends the loop and yields false.
bool DrawContext::waitForFrame() {
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (fence == nullptr) {
        glFinish();
        return true;
    }
    // The first wait flushes the fence to the driver; a frame may take a while on a loaded
    // machine, so wait in slices rather than fail.
    GLenum result = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
    while (result == GL_TIMEOUT_EXPIRED) result = glClientWaitSync(fence, 0, 1000000000ull);
    glDeleteSync(fence);
    return result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED;
}

// Colour and depth share one sample count, as a complete framebuffer requires. The three names are
// the caller's to delete, even after false.
bool DrawContext::makeFramebuffer(int samples, unsigned colourFormat, int width, int height, unsigned* fbo,
                                  unsigned* colour, unsigned* depth) {
    glGenFramebuffers(1, fbo);
    glGenRenderbuffers(1, colour);
    glGenRenderbuffers(1, depth);
    glBindRenderbuffer(GL_RENDERBUFFER, *colour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, colourFormat, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, *depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, *fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, *colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, *depth);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace vireo
