/*
 * Checks the plug-in's text commands at three levels: the argument parsers called directly, a
 * PointerTracker driven on its own, and whole commands sent through a PluginFixture. In the
 * command tests a name and argument go in, and the effect is read back from the scene, the tracker
 * settings or the events the sink recorded. State builds up from one command to the next inside a
 * test, so the order of the calls matters there. The file dialog test also uses the shared engine,
 * which it resets before and after.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "PluginFixture.h"
#include "engine/Engine.h"
#include "model/MoleculeScene.h"
#include "plugin/CommandArguments.h"
#include "model/HostNotifications.h"

TEST(CommandArguments, PairsAndNumbersReadAsTheCLibraryDoes) {
    struct PairCase {
        const char* text;
        int a, b;
    };
    // A text with no colon fills only the second number, so "7" gives 0 and 7. What cannot be read
    // gives 0, a second colon ends the second number ("2:3:4" gives 2 and 3), and a number too
    // large for an int stops at the largest one.
    const PairCase pairs[] = {
        {"-1:6", -1, 6}, {"7", 0, 7}, {"10:20", 10, 20}, {" 3 : 4", 3, 4}, {":5", 0, 5},
        {"x:y", 0, 0},   {"", 0, 0},  {"2:3:4", 2, 3},   {"+8:-9", 8, -9}, {"99999999999:1", 2147483647, 1},
    };
    for (const PairCase& c : pairs) {
        const IntPair p = parsePair(c.text);
        EXPECT_EQ(p.a, c.a) << c.text;
        EXPECT_EQ(p.b, c.b) << c.text;
    }
    struct NumberCase {
        const char* text;
        int value;
    };
    // The text is read as a floating number and cut toward zero: "-1.5" gives -1 and "1e3" gives
    // 1000, not 1. Finite values out of range stop at the nearest int limit, while nan and inf
    // give 0. Hexadecimal works too, and "0x" without digits reads as its leading 0.
    const NumberCase numbers[] = {
        {"2.9", 2}, {"-1.5", -1}, {"abc", 0}, {"  12abc", 12}, {"1e3", 1000}, {"nan", 0}, {"inf", 0},
        {"1e300", 2147483647}, {"-1e300", -2147483647 - 1}, {"", 0}, {"0x10", 16}, {"-0x1p3", -8},
        {"0x", 0}, {"0xg", 0},
    };
    for (const NumberCase& c : numbers) EXPECT_EQ(parseNumber(c.text), c.value) << c.text;
    EXPECT_EQ(parseFlag("true"), 1);
    EXPECT_EQ(parseFlag("false"), 0);
    // A third result keeps an unknown word apart from a plain "false".
    EXPECT_EQ(parseFlag("yes"), -1);
}

TEST(CommandArguments, RotationTexts) {
    // Compares component by component, so the sign counts: the negated quaternion, though the same
    // rotation, would fail.
    auto expectQuaternion = [](const char* text, float x, float y, float z, float w) {
        const CalQuaternion q = parseRotation(text);
        EXPECT_NEAR(q.x, x, 1e-6f) << text;
        EXPECT_NEAR(q.y, y, 1e-6f) << text;
        EXPECT_NEAR(q.z, z, 1e-6f) << text;
        EXPECT_NEAR(q.w, w, 1e-6f) << text;
    };
    expectQuaternion("z", 0, 0, 0, 1);
    expectQuaternion("", 0, 0, 0, 1);
    // The angle is in radians even when it looks like degrees: 45 is halved to 22.5, and that goes
    // straight into sin and cos.
    expectQuaternion("y:45", 0, std::sin(22.5f), 0, std::cos(22.5f));
    // The letter q names no axis, and the turn falls back to x. The next text shows that a space
    // separates as well as a colon does.
    expectQuaternion("q:1", std::sin(0.5f), 0, 0, std::cos(0.5f));
    expectQuaternion("x 0.5", std::sin(0.25f), 0, 0, std::cos(0.25f));
    expectQuaternion("z:1.5708", 0, 0, std::sin(0.7854f), std::cos(0.7854f));
    // A turn that reads as not finite would corrupt the view for good.
    expectQuaternion("y:nan", 0, 0, 0, 1);
    expectQuaternion("y:inf", 0, 0, 0, 1);
    // 1e300 is finite as a double but far beyond the range of a float, so it also has to end as no
    // turn.
    expectQuaternion("y:1e300", 0, 0, 0, 1);
}

TEST(CommandArguments, RotationLeavesTheLocaleAlone) {
    // A null locale only asks for the current one. The answer is copied into a string because a
    // later setlocale call may overwrite the library's buffer.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    parseRotation("y:1.5");
    EXPECT_EQ(before, std::setlocale(LC_NUMERIC, nullptr));
    // Under a locale whose decimal mark is a comma the dot still reads as a dot.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        // A reader that followed the comma locale would stop at the dot and turn by 1, giving
        // sin(0.5), about 0.479, instead of sin(0.75), about 0.682.
        EXPECT_NEAR(parseRotation("x:1.5").x, std::sin(0.75f), 1e-6f);
        // The locale belongs to the whole process, so it is put back for the tests that follow.
        std::setlocale(LC_NUMERIC, before.c_str());
    }
}

TEST(Commands, NameAndArgumentAreLoweredFirst) {
    PluginFixture f;
    f.command(u"ST_DOWN", u"10:20");
    EXPECT_TRUE(f.object->tracker.isPressed());
    EXPECT_EQ(f.object->tracker.pressPoint.x, 10.0f);
    EXPECT_EQ(f.object->tracker.pressPoint.y, 20.0f);
    f.command(u"CYCLE6");
    EXPECT_EQ(f.object->tracker.settings.ringSize, 6);
    f.command(u"nocycle");
    EXPECT_EQ(f.object->tracker.settings.ringSize, 0);
    f.command(u"no such command", u"1:2");
}

TEST(Commands, SettingsCommands) {
    PluginFixture f;
    MoleculeScene& scene = *f.object->scene;
    f.command(u"bondrtn");
    EXPECT_EQ(scene.manipulationMode, 9);
    f.command(u"sclmode");
    EXPECT_EQ(scene.manipulationMode, 4);
    f.command(u"drawnames");
    f.command(u"drawlength");
    // The label bits add up, 1 + 2 + 8 = 11; "notdrawnames" then takes away only the 2 and leaves
    // 9.
    EXPECT_EQ(scene.labelFlags, 1 | 2 | 8);
    f.command(u"notdrawnames");
    EXPECT_EQ(scene.labelFlags, 1 | 8);
    f.command(u"selatomsmode");
    EXPECT_EQ(scene.editMode, 0);
    f.command(u"freeze");
    // The frozen state is held twice, on the object and on the scene, and both copies must change
    // together.
    EXPECT_EQ(f.object->frozen, 1);
    EXPECT_EQ(scene.frozen, 1);
    f.command(u"unfreeze");
    EXPECT_EQ(f.object->frozen, 0);
    EXPECT_EQ(scene.frozen, 0);
    f.command(u"settroublink");
    EXPECT_EQ(f.object->tracker.settings.pendingLinkOrder, 3);
    f.command(u"setnolink");
    EXPECT_EQ(f.object->tracker.settings.pendingLinkOrder, 0);
    f.command(u"setpluscharge");
    EXPECT_EQ(f.object->tracker.settings.chargeMode, 2);
    f.command(u"fitnow");
    // The fit request stays until a frame with a camera and a molecule runs it.
    EXPECT_EQ(scene.fitFlags, 14);
}

// "dragdraft" takes 1 or 0; anything else is refused by name and keeps the setting.
TEST(Commands, DragDraftTakesOneOrZero) {
    PluginFixture f;
    const MoleculeScene& scene = *f.object->scene;
    EXPECT_EQ(scene.dragDrafts, 0);
    struct Case {
        const char16_t* argument;
        int after;
        bool refused;
    };
    // The rows depend on their order, since each starts from the setting the row before left. "2"
    // comes after "1" so that a refusal is seen to keep 1, and " 1" comes after "0" so that it is
    // seen to keep 0.
    const Case cases[] = {
        {u"1", 1, false}, {u"2", 1, true}, {u"", 1, true},    {u"0", 0, false},
        {u" 1", 0, true}, {u"on", 0, true}, {u"01", 0, true}, {u"1", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.argument, c.argument + std::char_traits<char16_t>::length(c.argument)));
        // Cleared for each row, so the comparison below sees only this row's refusal.
        f.sink.events.clear();
        f.command(u"DragDraft", c.argument);
        EXPECT_EQ(scene.dragDrafts, c.after);
        EXPECT_EQ(f.sink.events, c.refused ? std::vector<std::string>{"onRefused dragdraft takes 0 or 1"}
                                           : std::vector<std::string>{});
    }
}

TEST(Commands, CheckZeroAtomsReportsAnEmptyMoleculeWithANullFormat) {
    PluginFixture f;
    f.command(u"checkzeroatoms");
    ASSERT_EQ(f.sink.events.size(), 1u);
    EXPECT_EQ(f.sink.events[0], "onZerosAtoms <null>");
}

TEST(Commands, NothingIsSentBeforeTheHostLink) {
    iplugininstance* instance = nullptr;
    ASSERT_EQ(CreateInstance("zarvoOrvexPlugin", 77, &instance), 1);
    RecordingSink sink;
    CommandRecord record{u"checkzeroatoms", u""};
    instance->command(0, &record);
    LinkHost link(&sink);
    instance->link_host(&link);
    // The command sent before the link is dropped, not queued: linking delivers nothing, and only
    // sending the same record again produces an event.
    EXPECT_TRUE(sink.events.empty());
    instance->command(0, &record);
    EXPECT_EQ(sink.events.size(), 1u);
    DestroyInstance(77);
}

TEST(Commands, CommandsWithoutASceneDoNothing) {
    PluginFixture f;
    // Kept so the scene can be put back before the fixture is destroyed.
    MoleculeScene* scene = f.object->scene;
    f.object->scene = nullptr;
    f.command(u"checkzeroatoms");
    f.command(u"cycle4");
    EXPECT_TRUE(f.sink.events.empty());
    // Even "cycle4", whose setting lives in the tracker and not in the scene, is ignored without a
    // scene.
    EXPECT_EQ(f.object->tracker.settings.ringSize, 0);
    f.object->scene = scene;
}

TEST(Commands, SilentCommandsReopenTheGate) {
    PluginFixture f;
    f.command(u"addatom", u"-1:5");
    EXPECT_TRUE(eventGate);
    f.command(u"deleteatom", u"0");
    EXPECT_TRUE(eventGate);
    // The only atom has just been deleted, so this names a link in an empty molecule. The gate
    // must be open again even when there is nothing to change.
    f.command(u"changelink", u"1:2");
    EXPECT_TRUE(eventGate);
}

TEST(PointerTracker, PressDragAndRelease) {
    PointerTracker t;
    t.press(10, 10);
    // A move to the pressed point itself does not start a drag.
    t.move(10, 10);
    EXPECT_TRUE(t.isPressed());
    EXPECT_FALSE(t.isDragging());
    EXPECT_EQ(t.dragDelta.x, 0.0f);

    t.move(15, 10);
    EXPECT_TRUE(t.isDragging());
    EXPECT_EQ(t.dragDelta.x, 0.0f);  // the first move only starts the drag
    t.move(20, 12);
    // The delta runs from the press point, not from the previous move: 20 - 10 = 10 across and 12
    // - 10 = 2 down.
    EXPECT_EQ(t.dragDelta.x, 10.0f);
    EXPECT_EQ(t.dragDelta.y, 2.0f);
    EXPECT_EQ(t.pointerPoint.x, 20.0f);

    t.press(30, 30);  // a second press keeps the drag bit
    EXPECT_TRUE(t.isDragging());
    EXPECT_EQ(t.pressPoint.x, 30.0f);
    EXPECT_EQ(t.pointerPoint.x, 20.0f);

    t.release();
    EXPECT_FALSE(t.isPressed());
    EXPECT_FALSE(t.isDragging());
    t.move(5, 6);  // hovering changes only the pointer point
    EXPECT_EQ(t.pointerPoint.x, 5.0f);
    EXPECT_EQ(t.pressPoint.x, 30.0f);
    // Releasing and hovering leave the last drag's delta in place.
    EXPECT_EQ(t.dragDelta.x, 10.0f);
}

TEST(Commands, FileCommandsAskTheHostWithTheMoleculeFileDialog) {
    vireo::Engine& engine = vireo::Engine::instance();
    engine.reset();
    PluginFixture f;
    struct Case {
        const char16_t* command;
        vireo::DialogRequest::Kind kind;
        const char* title;
    };
    const Case cases[] = {
        {u"savelib", vireo::DialogRequest::Kind::Save, "Save molecule"},
        {u"loadlib", vireo::DialogRequest::Kind::Open, "Load molecule"},
    };
    for (const Case& c : cases) {
        // The dialog is answered as cancelled, so only the request matters here and no file is
        // chosen.
        engine.dialogs().queueCancel();
        f.command(c.command);
        const auto& request = engine.dialogs().last();
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->kind, c.kind);
        EXPECT_EQ(request->filter, (std::vector<std::string>{"Orvex files(*.ovx)", "*.ovx"}));
        // Only the kind and the title differ between the two commands; the other fields must be
        // the same for both.
        EXPECT_EQ(request->title, c.title);
        EXPECT_EQ(request->flags, 1042u);
        EXPECT_EQ(request->defaultExtension, "ovx");
        EXPECT_EQ(request->structSize, 76u);
        EXPECT_EQ(request->maxFile, 260u);
        EXPECT_FALSE(request->confirmed);
    }
    engine.reset();
}
