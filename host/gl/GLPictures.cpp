/*
 * Builds a picture backend from an OpenGL context and a GLDevice drawing in it, and gives the
 * engine both factories from a static initialiser. Each frame nests the device's work inside the
 * context's: the context begins first and ends last. hosted_ is a plain pointer to the context
 * that context_ owns, and is null for headless pictures.
 */
#include "gl/GLPictures.h"

#include "gl/DriverPin.h"
#include "gl/FontRenderer.h"
#include "gl/HeadlessContext.h"
#include "gl/HostedContext.h"
#include "gl/PngWriter.h"

namespace vireo {

namespace {
// This library goes into the engine whole, so the pictures find OpenGL from the start.
const bool registered = [] {
    setPictureBackends({&GLPictures::createHeadless, &GLPictures::createHosted});
    return true;
}();
}  // namespace

std::unique_ptr<PictureBackend> GLPictures::createHeadless(int width, int height, int samples, std::string* error) {
    std::unique_ptr<HeadlessContext> context = HeadlessContext::create(width, height, samples, error);
    if (!context) return nullptr;
    pinGraphicsDriver();
    // The constructor is private, out of make_unique's reach, hence the plain new.
    return std::unique_ptr<PictureBackend>(new GLPictures(std::move(context), nullptr));
}

std::unique_ptr<PictureBackend> GLPictures::createHosted(HostSurface surface, int width, int height, int samples,
                                                         std::string* error) {
    std::unique_ptr<HostedContext> context =
        HostedContext::create(std::move(surface), width, height, samples, error);
    if (!context) return nullptr;
    pinGraphicsDriver();
    // Taken before the move below empties context; the object itself stays where it is.
    HostedContext* hosted = context.get();
    return std::unique_ptr<PictureBackend>(new GLPictures(std::move(context), hosted));
}

// context_ is declared before device_ and so is set first; GLDevice needs its context current from
// construction on, as both factories leave it.
GLPictures::GLPictures(std::unique_ptr<DrawContext> context, HostedContext* hosted)
    : context_(std::move(context)), hosted_(hosted), device_(std::make_unique<GLDevice>()) {}

GLPictures::~GLPictures() {
    // The device's GL objects go while their context is current, before the context.
    context_->makeCurrent();
    device_.reset();
    context_.reset();
}

void GLPictures::beginFrame() {
    context_->beginFrame();
    device_->beginFrame(context_->width(), context_->height());
}

void GLPictures::endFrame() {
    device_->endFrame();
    context_->endFrame();
}

void GLPictures::setDraft(bool draft) {
    if (hosted_ != nullptr) hosted_->setDraft(draft);
}

bool GLPictures::writePng(const std::string& path, int width, int height, const std::uint8_t* rows,
                          std::string* error) {
    // Without the qualifier this would call the member itself and recurse without end.
    return vireo::writePng(path, width, height, rows, error);
}

ifont* GLPictures::createFont(const char* face, int height) {
    context_->makeCurrent();
    return GLFont::create(face, height, nullptr, textScale_);
}

}  // namespace vireo
