#include "engine/PictureBackend.h"

namespace vireo {

namespace {
// Constant-initialised, so a backend registering itself from another file's static
// initialiser finds it ready.
PictureBackends registered;
}  // namespace

void setPictureBackends(const PictureBackends& backends) { registered = backends; }

const PictureBackends& pictureBackends() { return registered; }

}  // namespace vireo
