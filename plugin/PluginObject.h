// The one object the host gets for the class "zarvoOrvexPlugin": five interface tables on
// one object, owning the molecule scene and the pointer tracker.
#pragma once
#include <cstdint>

#include "edit/EditHistory.h"
#include "model/PointerTracker.h"
#include "model/SceneHost.h"
#include "vireo/Vireo.h"

class MoleculeScene;
class SceneResources;

class PluginObject final : public iplugininstance,
                           public ibaseplugin,
                           public idrawable,
                           public iraytest,
                           public iproperties,
                           public SceneHost {
public:
    PluginObject();
    PluginObject(const PluginObject&) = delete;
    PluginObject& operator=(const PluginObject&) = delete;

    // Shared by every table.
    void release() override;
    bool query_interface(const InterfaceId& id, void** out) override;

    // iplugininstance
    void fill_info(PluginInfo* info) override;
    bool link_host(ihostobject* host) override;
    void set_owner(iowner* owner) override;
    std::int32_t command(std::int32_t unused, const CommandRecord* record) override;
    void destroy(int flags) override;
    void on_owner_set() override {}

    // ibaseplugin
    bool accepts_object(ihostobject* object) override;
    void attach_object(ihostobject* object) override;
    int get_interface_ids(InterfaceId* ids, int capacity) override;

    // idrawable and iproperties
    bool draw(std::int32_t unused, bool* drawn) override;
    void idle(std::int32_t) override {}

    // iraytest
    bool test_ray(const D3DVECTOR* origin, const D3DVECTOR* direction, D3DVECTOR* hit, std::int32_t a,
                  std::int32_t b, bool* handled) override;
    int test_second(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool* handled) override;
    int test_third(std::int32_t, std::int32_t, std::int32_t, bool* handled) override;

    // iproperties
    void properties_changed(std::int32_t unused) override;

    // SceneHost
    ieventsink* hostEvents() const override { return eventSink; }
    icollisionobject* hostCollisionObject() const override { return hostCollision; }

    // Run once by CreateInstance right after construction.
    void createScene();
    // One frame, its device states and the render pass, under the process lock: a frame
    // drawn by a command ("fit") and one drawn by the host never interleave on the device.
    bool drawFrame();

    // Whether the object exists and has not been destroyed. Under the process lock.
    static bool isLive(const PluginObject* object);

    iowner* owner = nullptr;
    ieventsink* eventSink = nullptr;
    ihostobject* hostLink = nullptr;
    icollisionobject* hostCollision = nullptr;
    iobject3d* host3dObject = nullptr;
    MoleculeScene* scene = nullptr;
    SceneResources* resources = nullptr;  // what the scene is drawn with; owned
    std::uint64_t sceneSerial = 0;  // new for every scene made, 0 while there is none
    bool cloudsLoaded = false;  // the meshes load once, from the first "clouds" folder given
    std::uint8_t frozen = 0;
    PointerTracker tracker;
    EditHistory history;

private:
    ~PluginObject();
    void tearDown();
};
