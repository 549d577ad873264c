/*
 * Builds the cylinder meshes that links are drawn with, as triangle strips running along the x
 * axis. Both public functions go through one builder and differ only in the number of segments.
 * The vertices are written once into the locked buffer, and the caller receives the new mesh.
 */
#include "render/UnitCylinder.h"

#include "maths/CalQuaternion.h"
#include "maths/CalVector.h"
#include "render/MeshBuffers.h"
#include "vireo/Vireo.h"

namespace {

struct NormalVertex {  // format 0x112
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(NormalVertex) == 32);

constexpr int kSegments = 36;

MeshBuffers* cylinder(IDirect3DDevice8* device, int segments) {
    auto* mesh = new MeshBuffers(0x1C4, 0x112);
    mesh->EnsureCapacity(device, static_cast<unsigned>(2 * segments + 2), 0);
    irenderer* renderer = get_irenderer();
    void* data = nullptr;
    // Without a renderer, a buffer or a lock the mesh comes back with no vertices written, so a
    // non-null result does not prove that there is geometry.
    if (renderer == nullptr || mesh->bufferB == -1 || !renderer->lock_buffer(mesh->bufferB, 0, &data) ||
        data == nullptr) {
        return mesh;
    }

    const CalVector start(0.0f, 0.0f, 0.0f);
    const CalVector end(1.0f, 0.0f, 0.0f);
    CalVector axis = end - start;
    axis.normalize();
    CalVector h(0.0f, 0.9f, 0.3f);
    h.normalize();
    CalVector n = axis.getNormal(h);
    n.normalize();

    auto* vertices = static_cast<NormalVertex*>(data);
    for (int i = 0; i <= segments; ++i) {
        // The last pair closes the strip exactly on the first.
        const float angle = i == segments ? 0.0f : static_cast<float>(i) * 6.28f / static_cast<float>(segments);
        CalVector r = n;
        r *= CalQuaternion(axis, angle);
        const CalVector onStart = start + r * 0.3f;
        const CalVector onEnd = end + r * 0.3f;
        // r has unit length, so it serves as the normal unchanged, while 0.3 * r sets the radius.
        vertices[2 * i] = NormalVertex{onStart.x, onStart.y, onStart.z, r.x, r.y, r.z, 0.0f, 0.0f};
        vertices[2 * i + 1] = NormalVertex{onEnd.x, onEnd.y, onEnd.z, r.x, r.y, r.z, 0.0f, 0.0f};
    }
    renderer->unlock_buffer(mesh->bufferB);
    return mesh;
}

}  // namespace

MeshBuffers* CreateUnitCylinder(IDirect3DDevice8* device) { return cylinder(device, kSegments); }

MeshBuffers* CreateDraftCylinder(IDirect3DDevice8* device) { return cylinder(device, kDraftCylinderSegments); }
