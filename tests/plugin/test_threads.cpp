// A host that draws on a thread of its own while another sends edits, fits, pointer input and
// file round trips. Built with ThreadSanitizer as well (ORVEX_TSAN), where any race fails it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PluginFixture.h"
#include "engine/Engine.h"
#include "model/MoleculeScene.h"
#include "plugin/ProcessLock.h"
#include "win32/FileDialog.h"

namespace {

// Frames drawn by the draw thread so far, and a way to wait for the next one.
struct FrameCounter {
    std::mutex mutex;
    std::condition_variable drawn;
    long frames = 0;

    void add() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++frames;
        }
        drawn.notify_all();
    }
    // False when no frame came within the time: the draw thread is stuck.
    bool waitForNext() {
        std::unique_lock<std::mutex> lock(mutex);
        const long seen = frames;
        return drawn.wait_for(lock, std::chrono::seconds(5), [&] { return frames > seen; });
    }
};

FrameCounter* counter = nullptr;
std::function<void()> duringDialog;  // what the host does while its dialog is open
std::atomic<int> dialogsWithoutFrame{0};
std::atomic<int> dialogsAsked{0};

// A host whose dialog needs a frame drawn on the draw thread before it can answer, as a
// desktop window's modal dialog does.
BOOL answerAfterAFrame(OPENFILENAMEA* dialog, vireo::DialogRequest::Kind kind) {
    ++dialogsAsked;
    if (counter && !counter->waitForNext()) ++dialogsWithoutFrame;
    if (duringDialog) duringDialog();
    return vireo::Engine::instance().dialogs().answer(dialog, kind);
}

}  // namespace

// These take the place of the engine's for this test executable only.
extern "C" BOOL GetSaveFileNameA(OPENFILENAMEA* dialog) {
    return answerAfterAFrame(dialog, vireo::DialogRequest::Kind::Save);
}
extern "C" BOOL GetOpenFileNameA(OPENFILENAMEA* dialog) {
    return answerAfterAFrame(dialog, vireo::DialogRequest::Kind::Open);
}

namespace {

constexpr int CommandSteps = 160;
constexpr std::size_t PrologueCalls = 13;

class HostThreads : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::Engine::instance().reset();
        char pattern[] = "/tmp/orvex-threads-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        vireo::Engine::instance().resources().setRoot(folder);
        device = &vireo::Engine::instance().installRecordingDevice();
        fixture = std::make_unique<PluginFixture>();
        fixture->object->attach_object(&vireo::Engine::instance().hostObject());
    }
    void TearDown() override {
        fixture.reset();
        vireo::Engine::instance().reset();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    void draw() {
        bool drawn = false;
        fixture->object->draw(0, &drawn);
    }

    // How many whole frame openings (the device states a frame starts with) the log holds.
    std::size_t wholePrologues(const std::vector<vireo::DeviceCall>& prologue) const {
        const auto& calls = device->calls();
        const auto same = [](const vireo::DeviceCall& a, const vireo::DeviceCall& b) {
            return a.name == b.name && a.args == b.args;
        };
        std::size_t whole = 0;
        for (std::size_t i = 0; i + prologue.size() <= calls.size(); ++i) {
            std::size_t k = 0;
            while (k < prologue.size() && same(calls[i + k], prologue[k])) ++k;
            if (k == prologue.size()) ++whole;
        }
        return whole;
    }

    std::filesystem::path folder;
    vireo::RecordingDevice* device = nullptr;
    std::unique_ptr<PluginFixture> fixture;
};

TEST_F(HostThreads, FramesOnOneThreadEditsOnAnotherNeitherRaceNorStall) {
    // The calls a frame starts with, from one frame drawn alone.
    fixture->command(u"setxml", u"<atom type=\"c\"><atom type=\"h\"/><atom type=\"o\"/></atom>");
    device->clearCalls();
    draw();
    ASSERT_GE(device->calls().size(), PrologueCalls);
    const std::vector<vireo::DeviceCall> prologue(device->calls().begin(), device->calls().begin() + PrologueCalls);
    device->clearCalls();

    FrameCounter frames;
    counter = &frames;
    std::atomic<bool> commandsDone{false};
    int fitFrames = 0;  // under the process lock
    std::vector<std::string> brokenFrames;

    std::thread drawThread([&] {
        while (!commandsDone) {
            draw();
            {
                ProcessLockGuard lock;
                const std::size_t expected = 1 + static_cast<std::size_t>(fitFrames);
                const std::size_t whole = wholePrologues(prologue);
                if (whole != expected && brokenFrames.size() < 5)
                    brokenFrames.push_back(std::to_string(whole) + " whole of " + std::to_string(expected));
                device->clearCalls();
                fitFrames = 0;
            }
            frames.add();
            // A host draws at a frame rate, leaving the lock to the commands in between.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    vireo::Engine& engine = vireo::Engine::instance();
    const std::string file = (folder / "round.ovx").string();
    for (int step = 0; step < CommandSteps; ++step) {
        switch (step % 10) {
            case 0: fixture->command(u"setxml", u"<atom type=\"c:6\"><atom index=\"2\" type=\"n\"/></atom>"); break;
            case 1: fixture->command(u"addatom", u"0:0"); break;
            case 2:
            case 6: {
                // Counted in the same critical section as the frame the command draws.
                ProcessLockGuard lock;
                fixture->command(step % 10 == 2 ? u"fit" : u"fitnow");
                ++fitFrames;
                break;
            }
            case 3:
                fixture->command(u"rtnmode");
                engine.hostObject().pointerDown(100, 100);
                fixture->command(u"st_down", u"100:100");
                for (int x = 105; x < 140; x += 5) {
                    engine.hostObject().pointerMove(x, 100 + x / 10);
                    const std::string point = std::to_string(x) + ":" + std::to_string(100 + x / 10);
                    fixture->command(u"st_moved", std::u16string(point.begin(), point.end()));
                }
                engine.hostObject().pointerUp();
                fixture->command(u"st_up");
                break;
            case 4:
                engine.dialogs().queueAnswer(file);
                fixture->command(u"savelib");
                break;
            case 5:
                engine.dialogs().queueAnswer(file);
                fixture->command(u"loadlib");
                break;
            case 7: fixture->command(u"deleteatom", u"1"); break;
            case 8: fixture->command(u"optimize"); break;
            case 9:
                fixture->command(u"st_moved", u"280:210");
                fixture->command(u"selectedatom", u"5");
                break;
        }
    }
    commandsDone = true;
    drawThread.join();
    counter = nullptr;

    EXPECT_TRUE(brokenFrames.empty()) << brokenFrames.front();
    EXPECT_GT(frames.frames, 0);
    EXPECT_EQ(dialogsAsked, 2 * (CommandSteps / 10));
    EXPECT_EQ(dialogsWithoutFrame, 0) << "a dialog waited for a frame that never came: the lock was held";
    ASSERT_NE(fixture->object->scene, nullptr);
    EXPECT_NE(fixture->object->scene->root, nullptr);
    EXPECT_TRUE(std::filesystem::exists(file));
}

// While the lock is let go another thread may destroy the object or its scene: the
// command then does nothing at all.
TEST_F(HostThreads, ACommandWhoseObjectWentAwayDuringItsDialogDoesNothing) {
    const std::string file = (folder / "never.ovx").string();
    struct Case {
        const char* name;
        std::function<void(PluginFixture&)> away;
        bool objectLeft;  // destroy(0) leaves the object to be released
    };
    const Case cases[] = {
        {"the object destroyed", [](PluginFixture& f) { DestroyInstance(f.id); }, false},
        {"its scene torn down", [](PluginFixture& f) { f.object->destroy(0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture->command(u"setxml", u"<atom type=\"c\"/>");
        fixture->sink.events.clear();
        PluginFixture& f = *fixture;
        duringDialog = [&] { std::thread([&] { c.away(f); }).join(); };
        vireo::Engine::instance().dialogs().queueAnswer(file);
        fixture->command(u"savelib");
        duringDialog = nullptr;
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_TRUE(fixture->sink.events.empty());
        if (c.objectLeft) fixture->object->release();
        // Its own DestroyInstance then finds nothing left to destroy.
        fixture = std::make_unique<PluginFixture>(fixture->id + 1);
    }
}

}  // namespace
