/*
 * Loads a mesh or configuration file into flat vertex and index arrays and hands out pointers into
 * them. load has to succeed before query_interface gives anything out. The pointers hold until the
 * next load or release, since both drop the arrays' contents.
 */
#include "engine/ModelObject.h"

#include "engine/CloudConfigFile.h"
#include "engine/XMeshFile.h"

namespace vireo {

ModelObject::ModelObject(Kind kind) : kind_(kind) {}
ModelObject::~ModelObject() = default;

void ModelObject::release() { delete this; }

// Only a loaded object has vertex data to hand out.
bool ModelObject::query_interface(const InterfaceId& id, void** out) {
    if (!loaded_) return false;
    if (!sameId(id, IID_iobject3d) && !sameId(id, IID_iobject3dx)) return false;
    if (out) *out = static_cast<iobject3dx*>(this);
    return true;
}

bool ModelObject::load(const char* path) {
    // Cleared first, so a failed load leaves an empty object and not the former mesh.
    loaded_ = false;
    vertices_.clear();
    indices_.clear();
    if (path == nullptr) return false;
    if (kind_ == Kind::Config) {
        CloudConfigFile config;
        if (!config.load(path)) return false;
        vertices_ = config.mesh().vertices();
        indices_ = config.mesh().indices();
    } else {
        XMeshFile mesh;
        if (!mesh.load(path)) return false;
        vertices_ = mesh.vertices();
        indices_ = mesh.indices();
    }
    loaded_ = true;
    return true;
}

int ModelObject::get_vertices(int* stride, const void** data) {
    if (stride) *stride = XMeshFile::VertexStride;
    if (data) *data = vertices_.data();
    // Six floats make one vertex, so 72 floats count as 12 vertices.
    return static_cast<int>(vertices_.size() / 6);
}

int ModelObject::get_indices(const WORD** data) {
    if (data) *data = indices_.data();
    return static_cast<int>(indices_.size());
}

}  // namespace vireo
