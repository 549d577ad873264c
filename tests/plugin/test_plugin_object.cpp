/*
 * Checks the life of a plug-in object from creation by id to destruction, and what the host can
 * reach through its interfaces. CreateInstance registers an object under its id, and
 * DestroyInstance or release frees that id for a new one. The tests of the object itself take it
 * from PluginFixture, ask it for an interface and call that interface as a host would. Out
 * parameters are often preset to a marker value, so that a write can be told from no write. One
 * test runs nm on the built library, and the last drives PointerTracker alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "PluginFixture.h"
#include "model/MoleculeScene.h"

TEST(EntryPoints, SameIdTwiceCreatesNothingTheSecondTime) {
    iplugininstance* first = nullptr;
    ASSERT_EQ(CreateInstance("zarvoOrvexPlugin", 1, &first), 1);
    ASSERT_NE(first, nullptr);
    iplugininstance* second = reinterpret_cast<iplugininstance*>(0x1234);
    EXPECT_EQ(CreateInstance("zarvoOrvexPlugin", 1, &second), 0);
    // The marker is only compared, not followed: a refused creation must leave the caller's
    // pointer as it was.
    EXPECT_EQ(second, reinterpret_cast<iplugininstance*>(0x1234));
    DestroyInstance(1);
}

TEST(EntryPoints, UnknownClassIsRefusedAndRegistersNothing) {
    iplugininstance* result = reinterpret_cast<iplugininstance*>(0x42);
    EXPECT_EQ(CreateInstance("someOtherPlugin", 2, &result), 0);
    EXPECT_EQ(result, reinterpret_cast<iplugininstance*>(0x42));
    // The id stays free: a proper creation under it succeeds.
    iplugininstance* real = nullptr;
    EXPECT_EQ(CreateInstance("zarvoOrvexPlugin", 2, &real), 1);
    DestroyInstance(2);
    DestroyInstance(2);  // a second destroy does nothing
    DestroyInstance(999);
}

TEST(EntryPoints, CreateDestroyCreateGivesAFreshObject) {
    iplugininstance* a = nullptr;
    ASSERT_EQ(CreateInstance("zarvoOrvexPlugin", 3, &a), 1);
    auto* objectA = static_cast<PluginObject*>(a);
    objectA->scene->editMode = 0;  // mark the first object's state
    DestroyInstance(3);
    iplugininstance* b = nullptr;
    ASSERT_EQ(CreateInstance("zarvoOrvexPlugin", 3, &b), 1);
    // A new scene starts with editMode 1, so a 0 here would show that state of the first object
    // survived.
    EXPECT_EQ(static_cast<PluginObject*>(b)->scene->editMode, 1);
    DestroyInstance(3);
}

TEST(PluginObject, QueryAnswersTheFourIdsInOrderAndNothingElse) {
    PluginFixture f;
    struct Case {
        InterfaceId id;
        void* expected;
    };
    // Each interface is a separate base with its own place inside the object, so the expected
    // pointers need a static_cast to the exact base before they become void pointers.
    const Case cases[] = {
        {IID_ibaseplugin, static_cast<ibaseplugin*>(f.object)},
        {IID_idrawable, static_cast<idrawable*>(f.object)},
        {IID_iplugininstance, static_cast<iplugininstance*>(f.object)},
        {IID_iproperties, static_cast<iproperties*>(f.object)},
    };
    for (const Case& c : cases) {
        void* out = nullptr;
        EXPECT_TRUE(f.instance->query_interface(c.id, &out));
        EXPECT_EQ(out, c.expected);
        EXPECT_TRUE(f.instance->query_interface(c.id, nullptr));
    }
    void* untouched = reinterpret_cast<void*>(0x99);
    EXPECT_FALSE(f.instance->query_interface(IID_ieventsink, &untouched));
    EXPECT_FALSE(f.instance->query_interface(IID_iobject3d, &untouched));
    EXPECT_EQ(untouched, reinterpret_cast<void*>(0x99));
}

TEST(PluginObject, FillInfoAndInterfaceIds) {
    PluginFixture f;
    PluginInfo info{7, 0, 0, nullptr};
    f.instance->fill_info(&info);
    EXPECT_EQ(info.size, 7);
    EXPECT_EQ(info.drawable, 1);
    EXPECT_EQ(info.commands, 1);
    f.instance->fill_info(nullptr);

    ibaseplugin* base = nullptr;
    ASSERT_TRUE(f.instance->query_interface(IID_ibaseplugin, reinterpret_cast<void**>(&base)));
    InterfaceId ids[2];
    // The fill shows that a capacity of 0 writes nothing: data1 still reads 0xABABABAB afterwards.
    // With room for 2 the call reports 1 id, that of the drawable interface.
    std::memset(ids, 0xAB, sizeof ids);
    EXPECT_EQ(base->get_interface_ids(ids, 0), 0);
    EXPECT_EQ(ids[0].data1, 0xABABABABu);
    EXPECT_EQ(base->get_interface_ids(ids, 2), 1);
    EXPECT_TRUE(sameId(ids[0], IID_idrawable));
}

// The host reaches the ray test through the info record; no query hands it out.
TEST(PluginObject, RayTestIsReachedThroughFillInfo) {
    PluginFixture f;
    PluginInfo info{};
    f.instance->fill_info(&info);
    ASSERT_EQ(info.rayTest, static_cast<iraytest*>(f.object));
    D3DVECTOR origin{0, -100, 0}, direction{0, 1, 0}, hit{1, 2, 3};
    bool handled = false;
    // The molecule is empty, so the ray hits nothing, yet handled comes back true: the hit is told
    // by the return value alone.
    EXPECT_FALSE(info.rayTest->test_ray(&origin, &direction, &hit, 0, 0, &handled));
    EXPECT_TRUE(handled);
    bool other = true;
    EXPECT_EQ(info.rayTest->test_second(0, 0, 0, 0, 0, &other), 0);
    EXPECT_FALSE(other);
    other = true;
    EXPECT_EQ(info.rayTest->test_third(0, 0, 0, &other), 0);
    EXPECT_FALSE(other);
}

TEST(PluginObject, CloudsPropertyIsHandedOverOnceAfterTheOwner) {
    PluginFixture f;
    iproperties* properties = nullptr;
    ASSERT_TRUE(f.instance->query_interface(IID_iproperties, reinterpret_cast<void**>(&properties)));
    FakeOwner owner;
    properties->properties_changed(0);  // no owner yet
    EXPECT_FALSE(f.object->cloudsLoaded);

    f.instance->set_owner(&owner);
    owner.value = nullptr;
    // The owner has the property but its value is null, so nothing is marked as loaded and the
    // next change asks again.
    properties->properties_changed(0);
    EXPECT_FALSE(f.object->cloudsLoaded);  // tried, retried next time

    owner.value = u"/tmp/clouds/";
    properties->properties_changed(0);
    EXPECT_TRUE(f.object->cloudsLoaded);
    // Both counters are added up, so after the successful hand-over even a bare has_property call
    // would fail the test.
    const int asked = owner.hasCalls + owner.getCalls;
    properties->properties_changed(0);
    properties->properties_changed(0);
    EXPECT_EQ(owner.hasCalls + owner.getCalls, asked);
}

TEST(PluginObject, DrawAlwaysReportsTrue) {
    PluginFixture f;
    idrawable* drawable = nullptr;
    ASSERT_TRUE(f.instance->query_interface(IID_idrawable, reinterpret_cast<void**>(&drawable)));
    bool drawn = false;
    drawable->draw(0, &drawn);
    EXPECT_TRUE(drawn);
}

TEST(PluginObject, AttachQueriesTheHostObject) {
    struct HostObject final : ihostobject, ivisibleobject, icollisionobject, iobject3d {
        bool query_interface(const InterfaceId& id, void** out) override {
            if (sameId(id, IID_iobject3d)) *out = static_cast<iobject3d*>(this);
            else if (sameId(id, IID_icollisionobject)) *out = static_cast<icollisionobject*>(this);
            else if (sameId(id, IID_ivisibleobject)) *out = static_cast<ivisibleobject*>(this);
            else return false;
            return true;
        }
        void set_visible(bool v) override { visible = v; }
        void get_rotation(D3DXQUATERNION* q) override { *q = {0, 0, 0, 1}; }
        int get_vertices(int*, const void**) override { return 0; }
        int get_indices(const WORD**) override { return 0; }
        bool visible = false;
    } host;
    // Created after host and so destroyed before it, because the plug-in object keeps pointers
    // into host.
    PluginFixture f;
    ibaseplugin* base = nullptr;
    ASSERT_TRUE(f.instance->query_interface(IID_ibaseplugin, reinterpret_cast<void**>(&base)));
    EXPECT_FALSE(base->accepts_object(nullptr));
    EXPECT_TRUE(base->accepts_object(&host));
    base->attach_object(&host);
    EXPECT_TRUE(host.visible);
    EXPECT_EQ(f.object->hostCollision, static_cast<icollisionobject*>(&host));
    EXPECT_EQ(f.object->host3dObject, static_cast<iobject3d*>(&host));
}

TEST(Library, ExportsExactlyTheTwoEntryPoints) {
    const std::string command = std::string("nm -D --defined-only ") + ORVEX_LIBRARY_PATH;
    // The pipe is closed by pclose even when the assertion below returns early.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // For a defined symbol nm prints the address, the type letter and the name, so the name
        // follows the last space. A mangled C++ name would be one more entry and fail the
        // comparison.
        const auto space = text.rfind(' ');
        names.insert(space == std::string::npos ? text : text.substr(space + 1));
    }
    EXPECT_EQ(names, (std::set<std::string>{"CreateInstance", "DestroyInstance"}));
}

TEST(EntryPoints, ReleaseThroughTheInterfaceLeavesNothingBehindInTheRegistry) {
    iplugininstance* instance = nullptr;
    ASSERT_EQ(CreateInstance("zarvoOrvexPlugin", 5, &instance), 1);
    // release also takes the id out of the registry, so the DestroyInstance that follows finds
    // nothing and 5 can be used again.
    instance->release();
    DestroyInstance(5);  // must not reach the freed object
    iplugininstance* again = nullptr;
    EXPECT_EQ(CreateInstance("zarvoOrvexPlugin", 5, &again), 1);
    DestroyInstance(5);
}

TEST(PointerTracker, DragPixelsSaturateInsteadOfOverflowing) {
    PointerTracker t;
    t.press(0, -2000000000);
    t.move(0, -1999999000);
    // The move before only starts the drag; this one is measured from the press point. The
    // distance in y is 4000000000, above the int range, so it stops at 2147483647, while in x it
    // is 1.
    t.move(1, 2000000000);
    EXPECT_EQ(t.dragPixelsY(), 2147483647);
    EXPECT_EQ(t.dragPixelsX(), 1);
    EXPECT_EQ(PointerTracker::truncatePixels(-1e12f), -2147483647 - 1);
    EXPECT_EQ(PointerTracker::truncatePixels(-2.9f), -2);
}
