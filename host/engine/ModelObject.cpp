#include "engine/ModelObject.h"

namespace vireo {

ModelObject::ModelObject(Kind kind) : kind_(kind) {}
ModelObject::~ModelObject() = default;

void ModelObject::release() { delete this; }

// No vertex data to hand out while nothing can be loaded.
bool ModelObject::query_interface(const InterfaceId&, void**) { return false; }

bool ModelObject::load(const char*) { return false; }

}  // namespace vireo
