/*
 * Answers the host's interface calls with one molecule scene: commands go to runCommand, rays to
 * rayTest, frames to RenderScene. createScene fills the scene and resource pointers and tearDown
 * empties them again, either alone or as part of destruction. Making the scene, frames, ray tests,
 * property notices and destruction hold the re-entrant process lock while they work, so they take
 * turns on the scene, and one that holds it may call another. The set of live objects and the
 * scene serials are shared by all plugin objects of the process under the same lock.
 */
#include "plugin/PluginObject.h"

#include <set>

#include "io/ExportedMolecule.h"
#include "model/LabelBits.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "picking/RayTest.h"
#include "plugin/CommandInterface.h"
#include "plugin/InstanceRegistry.h"
#include "plugin/ProcessLock.h"
#include "render/CloudMeshes.h"
#include "render/RenderPass.h"
#include "render/DrawingSide.h"
#include "render/UnitCylinder.h"

namespace {

// Objects not yet destroyed, for commands that let the lock go while a dialog is open.
std::set<const PluginObject*>& liveObjects() {
    // Built on the first call, so an object made while other globals are still being set up finds
    // the set ready.
    static std::set<const PluginObject*> objects;
    return objects;
}

// Counts over all plugin objects, not per object, and is raised under the process lock. Two scenes
// therefore never share a serial, even when a new one lands at the address of an old one.
std::uint64_t lastSceneSerial = 0;

}  // namespace

PluginObject::PluginObject() {
    ProcessLockGuard lock;
    liveObjects().insert(this);
}

PluginObject::~PluginObject() {
    ProcessLockGuard lock;
    // The object leaves the live set before its scene goes, under one hold of the lock, so isLive
    // cannot answer true for an object half taken down.
    liveObjects().erase(this);
    tearDown();
}

bool PluginObject::isLive(const PluginObject* object) {
    ProcessLockGuard lock;
    // Only the address is looked up, nothing is read through it, so a pointer to an object already
    // deleted may be asked about.
    return liveObjects().count(object) != 0;
}

void PluginObject::tearDown() {
    // The scene tells the resources which atoms go, so it goes first.
    delete scene;
    // Nulled because tearDown can run twice: destroy without bit 0 empties the object, and the
    // destructor later comes through here again.
    scene = nullptr;
    delete resources;
    resources = nullptr;
    sceneSerial = 0;
    // The scene was built with the address of this tracker, so the tracker is reset only after the
    // scene is gone.
    tracker = PointerTracker{};
    cloudsLoaded = false;
}

void PluginObject::release() {
    // No references are counted: one release deletes the object, whatever other interface pointers
    // query_interface has handed out.
    destroy(1);
}

// Each interface is a separate base with its own address inside the object, so the cast must name
// the right base before the pointer becomes void. An unknown id leaves out untouched, and a null
// out merely asks whether the interface is there. The ray test is not answered here; fill_info
// hands it over.
bool PluginObject::query_interface(const InterfaceId& id, void** out) {
    void* answer = nullptr;
    if (sameId(id, IID_ibaseplugin)) {
        answer = static_cast<ibaseplugin*>(this);
    } else if (sameId(id, IID_idrawable)) {
        answer = static_cast<idrawable*>(this);
    } else if (sameId(id, IID_iplugininstance)) {
        answer = static_cast<iplugininstance*>(this);
    } else if (sameId(id, IID_iproperties)) {
        answer = static_cast<iproperties*>(this);
    } else {
        return false;
    }
    if (out) *out = answer;
    return true;
}

void PluginObject::fill_info(PluginInfo* info) {
    if (info == nullptr) return;
    info->drawable = 1;
    info->commands = 1;
    info->rayTest = static_cast<iraytest*>(this);
}

bool PluginObject::link_host(ihostobject* host) {
    hostLink = host;
    if (host == nullptr) return false;
    return host->query_interface(IID_ieventsink, reinterpret_cast<void**>(&eventSink));
}

void PluginObject::set_owner(iowner* newOwner) {
    owner = newOwner;
    on_owner_set();
}

std::int32_t PluginObject::command(std::int32_t, const CommandRecord* record) {
    return runCommand(*this, record);
}

void PluginObject::destroy(int flags) {
    // Not while a frame or a command on another thread still uses the scene.
    ProcessLockGuard lock;
    // Must come before the delete, while the address still belongs to this object.
    InstanceRegistry::instance().forget(this);
    if (flags & 1) {
        // The guard refers to the global lock and not to a member, so it can still let go after
        // the object is freed. The destructor's own guard enters the same lock a second time,
        // which needs it to be re-entrant.
        delete this;
        return;
    }
    tearDown();
}

bool PluginObject::accepts_object(ihostobject* object) {
    if (object == nullptr) return false;
    void* found = nullptr;
    return object->query_interface(IID_iobject3d, &found);
}

void PluginObject::attach_object(ihostobject* object) {
    if (object == nullptr) return;
    object->query_interface(IID_iobject3d, reinterpret_cast<void**>(&host3dObject));
    object->query_interface(IID_icollisionobject, reinterpret_cast<void**>(&hostCollision));
    ivisibleobject* visible = nullptr;
    if (object->query_interface(IID_ivisibleobject, reinterpret_cast<void**>(&visible)) && visible) {
        visible->set_visible(true);
    }
}

int PluginObject::get_interface_ids(InterfaceId* ids, int capacity) {
    if (capacity < 1 || ids == nullptr) return 0;
    ids[0] = IID_idrawable;
    return 1;
}

bool PluginObject::draw(std::int32_t, bool* drawn) {
    // Set even when the frame then fails; only the return value tells of that.
    if (drawn) *drawn = true;
    return drawFrame();
}

bool PluginObject::test_ray(const D3DVECTOR* origin, const D3DVECTOR* direction, D3DVECTOR* hit, std::int32_t,
                            std::int32_t, bool* handled) {
    if (handled) *handled = true;
    if (origin == nullptr || direction == nullptr) return false;
    // The test reads the tree and writes the screen rectangles the render pass also writes.
    ProcessLockGuard lock;
    // The hit point goes to a local first, so the caller's hit keeps its old value on a miss.
    D3DVECTOR point{0.0f, 0.0f, 0.0f};
    if (!rayTest(scene, *origin, *direction, point)) return false;
    if (hit) *hit = point;
    return true;
}

int PluginObject::test_second(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                              bool* handled) {
    if (handled) *handled = false;
    return 0;
}

int PluginObject::test_third(std::int32_t, std::int32_t, std::int32_t, bool* handled) {
    if (handled) *handled = false;
    return 0;
}

void PluginObject::properties_changed(std::int32_t) {
    // The meshes it loads are read by the frame; a host may send the notice from another thread.
    ProcessLockGuard lock;
    if (cloudsLoaded) return;
    if (owner == nullptr || !owner->has_property("clouds")) return;
    if (owner->get_property("clouds") == nullptr) return;  // the next notice tries again
    // Set whatever comes of the load: later notices return early until tearDown clears the flag
    // along with the scene.
    cloudsLoaded = true;
    LoadCloudMeshes(scene, owner->get_property("clouds"));
}

void PluginObject::createScene() {
    irenderer* renderer = get_irenderer();
    IDirect3DDevice8* device = renderer ? renderer->get_device() : nullptr;
    ProcessLockGuard lock;
    // Expects that there is no scene yet: both pointers are overwritten, not freed.
    resources = new DrawingSide;
    scene = new MoleculeScene(&tracker);
    sceneSerial = ++lastSceneSerial;
    resources->unitCylinder = CreateUnitCylinder(device);
    // The scene gets plain pointers back to this object and to the resources; tearDown deletes the
    // resources itself, after the scene.
    scene->host = this;
    scene->graphics = resources;
}

bool PluginObject::drawFrame() {
    ProcessLockGuard lock;
    irenderer* renderer = get_irenderer();
    if (renderer == nullptr) return false;
    // From here each path must reach end_custom_draw, so a missing device or scene skips its own
    // block instead of returning.
    renderer->begin_custom_draw();
    IDirect3DDevice8* device = renderer->get_device();
    if (device) {
        // With factors one and zero the source replaces what is behind it, although blending is
        // enabled below; alpha shows nothing through until other factors are set.
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // Colour comes from the diffuse argument alone, while alpha is the texture's times the
        // diffuse one.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
    }
    if (scene) {
        if (scene->chargeLabels == ChargeLabels::Formal) {
            // Labels go by node index: the indices must be those of the charges' order.
            renumber(scene);
            scene->formalCharges = formalChargesByNode(scene);
        }
        RenderScene(scene, device);
    }
    return renderer->end_custom_draw();
}
