#include "gl/DrawContext.h"

#include "gl/GLApi.h"

namespace vireo {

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

}  // namespace vireo
