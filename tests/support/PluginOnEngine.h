// One plug-in object on the host engine with its recording device, driven as a host drives
// it: commands, frames and the pointer, the host's drag rotation following the pointer.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "edit/DeletionPermissions.h"
#include "engine/Engine.h"
#include "model/MoleculeScene.h"
#include "plugin/EntryPoints.h"
#include "plugin/PluginObject.h"
#include "vireo/Vireo.h"

struct Pt {
    int x, y;
};

// Public, so that tables of cases can drive it from lambdas.
class PluginOnEngine : public ::testing::Test {
public:
    static vireo::Engine& engine() { return vireo::Engine::instance(); }

    // A fresh engine with the recording device; the plug-in object comes with startPlugin.
    void resetEngine() {
        engine().reset();
        device = &engine().installRecordingDevice();
    }
    void startPlugin(std::uint32_t id) {
        id_ = id;
        ASSERT_EQ(CreateInstance("zarvoOrvexPlugin", id, &instance), 1);
        object = static_cast<PluginObject*>(instance);
        instance->link_host(&engine().linkHost());
        object->attach_object(&engine().hostObject());
        scene = object->scene;
    }
    void TearDown() override {
        DestroyInstance(id_);
        engine().reset();
        atomDeletingAllowed = true;
        linkDeletingAllowed = true;
    }

    void cmd(const std::string& name, const std::string& argument = "") {
        const std::u16string n(name.begin(), name.end());
        const std::u16string a(argument.begin(), argument.end());
        const CommandRecord record{n.c_str(), a.c_str()};
        instance->command(0, &record);
    }
    void frame() {
        object->drawFrame();
        device->clearCalls();
    }
    static std::string point(Pt p) { return std::to_string(p.x) + ":" + std::to_string(p.y); }
    void down(Pt p) {
        engine().hostObject().pointerDown(p.x, p.y);
        cmd("st_down", point(p));
    }
    void move(Pt p) {
        engine().hostObject().pointerMove(p.x, p.y);
        cmd("st_moved", point(p));
    }
    void up() {
        engine().hostObject().pointerUp();
        cmd("st_up");
    }
    // As the desktop window clicks (carbon unless told).
    void click(Pt p, int element = 5) {
        move(p);
        frame();
        down(p);
        cmd("selectedatom", std::to_string(element));
        up();
    }

    vireo::RecordingDevice* device = nullptr;
    iplugininstance* instance = nullptr;
    PluginObject* object = nullptr;
    MoleculeScene* scene = nullptr;

private:
    std::uint32_t id_ = 0;
};
