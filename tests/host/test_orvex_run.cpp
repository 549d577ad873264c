// orvex-run end to end: against the stand-in plug-in (loaded through ORVEX_PLUGIN), and
// against liborvex.so beside orvex-run when it has been built.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunOrvex.h"
#include "support/SmallDisk.h"

namespace fs = std::filesystem;

namespace {

using Result = runorvex::Output;
using runorvex::quote;
using runorvex::slurp;
using runorvex::splitLines;

// Each test writes a script into the scratch folder, runs orvex-run on it through the shell and
// compares the exit status, the two output streams and the lines of standard output, which serve
// as the event log.
class OrvexRun : public runorvex::ScratchTest {
protected:
    OrvexRun() : ScratchTest("orvex-run-test") {}

    // Writes in binary so that line ends such as \r\n reach orvex-run untouched. With the default
    // name a second call overwrites the first script, so two scripts needed at once must have
    // different names.
    fs::path script(const std::string& text, const std::string& name = "script.txt") {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Runs orvex-run with the arguments; env is put before the command as NAME=VALUE words;
    // cwd, when given, is the folder it runs in.
    Result run(const std::vector<std::string>& args, const std::string& env = "", const fs::path& cwd = {}) {
        std::string command;
        // With && a folder that cannot be entered fails the run instead of starting orvex-run
        // somewhere else.
        if (!cwd.empty()) command.append("cd ").append(quote(cwd.string())).append(" && ");
        // env goes in unquoted, since the shell must see NAME=VALUE words as assignments; callers
        // quote the values themselves. Arguments are quoted one by one and so arrive whole even
        // with spaces.
        command += env + " " + quote(ORVEX_RUN_PATH);
        for (const std::string& a : args) command.append(" ").append(quote(a));
        return runorvex::runShell(command, dir);
    }

    Result runFake(const std::string& text, std::vector<std::string> options = {}, const std::string& env = "",
                   const fs::path& cwd = {}) {
        options.push_back(script(text).string());
        return run(options, env + " ORVEX_PLUGIN=" + quote(FAKE_PLUGIN_PATH), cwd);
    }

    // The lines after the start-up events ("attached 1", then the clouds notice).
    static std::vector<std::string> afterStart(const Result& r) {
        // A run that failed before both start-up lines gives an empty list, where begin() + 2
        // would step past the end.
        if (r.lines.size() < 2) return {};
        return std::vector<std::string>(r.lines.begin() + 2, r.lines.end());
    }
};

using Lines = std::vector<std::string>;

struct PngSize {
    int width = 0, height = 0;
    bool operator==(const PngSize&) const = default;
    // Lets a failed comparison print sizes as 574x423 instead of raw bytes.
    friend void PrintTo(const PngSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }
};

// The size a PNG file's header gives; zero when the file is not a PNG.
PngSize pngSize(const fs::path& path) {
    const std::string bytes = slurp(path);
    // 24 bytes reach just to the end of the height: 8 of signature, 4 of chunk length, 4 of
    // "IHDR", then width at offset 16 and height at 20.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {};
    const auto be32 = [&](std::size_t at) {
        int v = 0;
        // The most significant byte comes first: 00 00 01 40 gives 1 × 256 + 64 = 320. The cast
        // matters for bytes from 0x80 up, such as 0xC8 in a width of 200, which as a signed char
        // would turn the result negative.
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

// Without any EGL vendor library the dispatcher finds no driver: OpenGL is unavailable.
const std::string kNoEgl = "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl_vendor.json";

}  // namespace

TEST_F(OrvexRun, StartsThePluginAsAHostDoes) {
    // An empty script leaves only what the start itself reports.
    const Result r = runFake("");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 2u) << r.out;
    EXPECT_EQ(r.lines[0], "attached 1");
    // Default clouds: the shipped folder beside the executable, with a trailing slash.
    const std::string expected = (fs::path(ORVEX_RUN_PATH).parent_path() / "assets" / "clouds").string() + "/";
    EXPECT_EQ(r.lines[1], "clouds " + expected);
}

TEST_F(OrvexRun, CloudsOptionSetsOrOmitsTheProperty) {
    Result r = runFake("", {"--clouds", "/data/clouds"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The folder was given without a trailing slash; the plug-in is told it with one.
    EXPECT_EQ(r.lines, (Lines{"attached 1", "clouds /data/clouds/"}));
    r = runFake("", {"--clouds", "none"});
    EXPECT_EQ(r.lines, (Lines{"attached 1", "noclouds"}));
}

TEST_F(OrvexRun, CommandsArriveWithTheirArgumentKeptAsWritten) {
    const Result r = runFake(
        "# a comment\n"
        "\n"
        "cmd addatom 0:5\n"
        "cmd fit\n"
        "cmd setxml  <a b=\"1\"/>  \n"
        "cmd loadxml \n"
        "   \t\n"
        "cmd select \xC3\xA9t\xC3\xA9\r\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Comments and blank lines leave no event. One space after the command name is the separator
    // and the rest is the argument: of the two spaces before <a one stays, as do the two at the
    // end. The \r of the last line is dropped, and its UTF-8 bytes pass unchanged.
    EXPECT_EQ(afterStart(r), (Lines{"cmd addatom <0:5>", "cmd fit <>", "cmd setxml < <a b=\"1\"/>  >",
                                    "cmd loadxml <>", "cmd select <\xC3\xA9t\xC3\xA9>"}));
}

TEST_F(OrvexRun, FramesDrawThroughTheHostRenderer) {
    const Result r = runFake("frame\nframe 3\nframe 0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The counts add up as 1 + 3 + 0 = 4; "frame 0" is accepted and draws nothing.
    EXPECT_EQ(afterStart(r), (Lines{"drawn 1", "drawn 2", "drawn 3", "drawn 4"}));
}

TEST_F(OrvexRun, PointerInputTurnsTheHostObjectAndReachesThePlugin) {
    const Result r = runFake(
        "cmd rotation\n"
        "down 100 100\n"
        "move 150 100\n"
        "cmd rotation\n"
        "move 100 60\n"
        "cmd rotation\n"
        "up\n"
        "cmd rotation\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The four numbers are a quaternion with w last, at 0.01 radian per pixel: 50 pixels right
    // turn by 0.5, giving sin 0.25 = 0.247404 and cos 0.25 = 0.968912. The second move is measured
    // from the press at (100, 100), not from the previous move: 40 pixels up give 0.4, so sin 0.2
    // = 0.198669 on x and nothing left on z. Releasing returns to the identity.
    EXPECT_EQ(afterStart(r), (Lines{"cmd rotation <>", "rotation 0 0 0 1",
                                    "cmd st_down <100:100>",
                                    "cmd st_moved <150:100>",
                                    "cmd rotation <>", "rotation 0 0 0.247404 0.968912",
                                    "cmd st_moved <100:60>",
                                    "cmd rotation <>", "rotation -0.198669 0 0 0.980067",
                                    "cmd st_up <>",
                                    "cmd rotation <>", "rotation 0 0 0 1"}));
}

TEST_F(OrvexRun, ClickIsMoveFrameDownSelectUp) {
    const Result r = runFake("click 287 211 5\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // One click line becomes five events in this order. The frame comes between the move and the
    // press, and the last number travels on its own as the chosen element.
    EXPECT_EQ(afterStart(r), (Lines{"cmd st_moved <287:211>", "drawn 1", "cmd st_down <287:211>",
                                    "cmd selectedatom <5>", "cmd st_up <>"}));
}

TEST_F(OrvexRun, DialogAnswersAreUsedInOrderAndServeTheChosenFile) {
    const fs::path chosen = dir / "my molecule.ovx";
    std::ofstream(chosen) << "bytes";
    const Result r = runFake("dialog " + chosen.string() +
                             "\n"
                             "dialog cancel\n"
                             "cmd read " + chosen.string() +
                             "\n"
                             "cmd open\n"
                             "cmd read " + chosen.string() +
                             "\n"
                             "cmd save\n"
                             "cmd save\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The file is missing until a dialog has handed it out, then its 5 bytes can be read. The
    // first save uses up the "cancel"; the second finds no answer waiting and is treated as
    // cancelled too.
    EXPECT_EQ(afterStart(r), (Lines{"cmd read <" + chosen.string() + ">", "missing",
                                    "cmd open <>", "dialog 1 " + chosen.string(),
                                    "cmd read <" + chosen.string() + ">", "read 5 bytes",
                                    "cmd save <>", "dialog 0 ",
                                    "cmd save <>", "dialog 0 "}));
}

TEST_F(OrvexRun, ResourcesComeFromTheScriptFolderOrTheGivenOne) {
    std::ofstream(dir / "mol.xml") << "<m/>";
    fs::create_directories(dir / "other");
    std::ofstream(dir / "other" / "mol.xml") << "<other/>";
    Result r = runFake("cmd read mol.xml\ncmd read ../mol.xml\n");
    EXPECT_EQ(afterStart(r), (Lines{"cmd read <mol.xml>", "read 4 <m/>", "cmd read <../mol.xml>", "missing"}));
    // The script's own folder still holds a mol.xml, so the 8 bytes read show that the given
    // folder takes its place.
    r = runFake("cmd read mol.xml\n", {"--resources", (dir / "other").string()});
    EXPECT_EQ(afterStart(r), (Lines{"cmd read <mol.xml>", "read 8 <other/>"}));
}

TEST_F(OrvexRun, PropertySetsTheOwnerAndSendsTheNotice) {
    const Result r = runFake("property clouds /x y/\n", {"--clouds", "none"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The value runs to the end of the line, space included. All lines are compared, as the start
    // must say "noclouds" before the property brings its own notice.
    EXPECT_EQ(r.lines, (Lines{"attached 1", "noclouds", "clouds /x y/"}));
}

TEST_F(OrvexRun, SizeChangesTheViewport) {
    // The stand-in does not read the viewport; the directive must be accepted and run on.
    const Result r = runFake("size 800 600\ncmd after\n", {"--size", "320x200"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(afterStart(r), (Lines{"cmd after <>"}));
}

TEST_F(OrvexRun, EventsOptionWritesThemToAFile) {
    const fs::path events = dir / "events.txt";
    const Result r = runFake("cmd one\nframe\n", {"--events", events.string(), "--clouds", "none"});
    EXPECT_EQ(r.status, 0) << r.err;
    // With a file named for them, the events no longer appear on standard output.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(splitLines(slurp(events)), (Lines{"attached 1", "noclouds", "cmd one <>", "drawn 1"}));
}

TEST_F(OrvexRun, ABadLineStopsTheScriptThereWithItsNumber) {
    const struct {
        std::string line;
        std::string says;
    } cases[] = {
        {"bogus 1", "unknown directive \"bogus\""},
        {"cmd", "cmd needs a command name"},
        {"frame x", "frame"},
        {"frame -1", "frame"},
        {"frame 1 2", "frame"},
        {"down 1", "down wants X Y"},
        {"move 1 2 3", "move wants X Y"},
        {"down 1 y", "down wants X Y"},
        {"up 1", "up takes no arguments"},
        {"size 0 10", "size"},
        {"size 10", "size"},
        {"click 1 2", "click wants X Y ELEMENT"},
        {"click 1 2 carbon", "click wants X Y ELEMENT"},
        {"dialog", "dialog needs a path or cancel"},
        {"property clouds", "property needs a name and a value"},
        {"png", "png needs a path"},
    };
    for (const auto& c : cases) {
        // The comment counts as a line, so the bad one is always number 3. The commands around it
        // show where the script stopped.
        const fs::path path = script("cmd before\n# two\n" + c.line + "\ncmd after\n");
        const Result r = run({path.string()}, "ORVEX_PLUGIN=" + quote(FAKE_PLUGIN_PATH));
        EXPECT_EQ(r.status, 1) << c.line;
        // "cmd before" has already run: a script is carried out line by line, not checked as a
        // whole first.
        EXPECT_EQ(afterStart(r), (Lines{"cmd before <>"})) << c.line;
        // rfind with position 0 tests whether the message starts with the script's path and line
        // number.
        EXPECT_EQ(r.err.rfind(path.string() + ":3: ", 0), 0u) << c.line << " -> " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.line << " -> " << r.err;
    }
}

TEST_F(OrvexRun, PngWritesTheLastFrameAndDrawsOneWhenThereIsNone) {
    fs::create_directories(dir / "cwd");
    const Result r = runFake(
        "png first.png\n"         // no frame yet: one is drawn for it
        "frame\n"
        "png second.png\n"        // the frame just drawn
        "png second-again.png\n"
        "size 320 200\n"          // a new size holds no picture yet
        "png small.png\n"
        "png ../beside.png\n",
        {"--clouds", "none"}, "", dir / "cwd");
    EXPECT_EQ(r.status, 0) << r.err;
    // Six pictures take three draws: one for first.png, one for the frame line, and one for
    // small.png after the size change. The others reuse the frame at hand.
    EXPECT_EQ(afterStart(r), (Lines{"drawn 1", "drawn 2", "drawn 3"}));
    // Relative paths are taken from the folder orvex-run runs in, not the script's.
    EXPECT_EQ(pngSize(dir / "cwd" / "first.png"), (PngSize{574, 423}));
    // 574 × 423 is the size used when neither --size nor a size line gives another.
    EXPECT_EQ(pngSize(dir / "cwd" / "second.png"), (PngSize{574, 423}));
    EXPECT_EQ(slurp(dir / "cwd" / "second-again.png"), slurp(dir / "cwd" / "second.png"));
    EXPECT_EQ(pngSize(dir / "cwd" / "small.png"), (PngSize{320, 200}));
    EXPECT_EQ(pngSize(dir / "beside.png"), (PngSize{320, 200}));
    // The script lies in dir while the run takes place in dir/cwd, so a file here would mean the
    // path was taken from the script's folder.
    EXPECT_FALSE(fs::exists(dir / "first.png"));
}

TEST_F(OrvexRun, SizeOptionSetsThePictureSize) {
    const Result r = runFake("png shot.png\n", {"--size", "200x100"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pngSize(dir / "shot.png"), (PngSize{200, 100}));
}

TEST_F(OrvexRun, PngThatCannotBeWrittenStopsTheScript) {
    // Only a regular file is replaced: a folder or a FIFO is refused, never opened or removed.
    fs::create_directory(dir / "folder.png");
    ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0644), 0);
    // Three kinds of refusal: a parent folder that does not exist, a folder under the picture's
    // name, and a FIFO, where an ordinary open for writing would wait for a reader.
    for (const fs::path& target : {dir / "no" / "such" / "folder.png", dir / "folder.png", dir / "fifo.png"}) {
        SCOPED_TRACE(target.string());
        const Result r = runFake("png " + target.string() + "\ncmd after\n");
        EXPECT_EQ(r.status, 1);
        // The frame for the picture is drawn before the write is refused, so one draw is logged,
        // but the command after it is not.
        EXPECT_EQ(afterStart(r), (Lines{"drawn 1"}));
        EXPECT_NE(r.err.find(":1: png: cannot write " + target.string()), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder.png"));
    EXPECT_EQ(fs::status(dir / "fifo.png").type(), fs::file_type::fifo);
}

TEST_F(OrvexRun, WithoutPicturesPngFailsAndTheRestRuns) {
    const struct {
        std::string env;
        std::vector<std::string> options;
        std::string warning;  // on standard error before the script runs ("" for none)
        std::string says;     // the png line's message
    } cases[] = {
        {"", {"--no-gl"}, "", "pictures are off (--no-gl)"},
        {kNoEgl, {}, "orvex-run: warning: OpenGL is unavailable", "OpenGL is unavailable"},
    };
    // Each case runs twice. Without a png line the script ends well, as frames still reach the
    // plug-in; with one it stops at that line.
    for (const auto& c : cases) {
        Result r = runFake("frame\ncmd after\n", c.options, c.env, dir);
        EXPECT_EQ(r.status, 0) << c.says << ": " << r.err;
        EXPECT_EQ(afterStart(r), (Lines{"drawn 1", "cmd after <>"})) << c.says;
        // Pictures switched off on request cause no message, while a missing driver is announced
        // by a warning at the start of standard error.
        if (c.warning.empty()) EXPECT_EQ(r.err, "") << c.says;
        else EXPECT_EQ(r.err.rfind(c.warning, 0), 0u) << r.err;

        r = runFake("frame\npng shot.png\ncmd after\n", c.options, c.env, dir);
        EXPECT_EQ(r.status, 1) << c.says;
        // The first frame was drawn; "cmd after" is absent because the png line ended the script.
        EXPECT_EQ(afterStart(r), (Lines{"drawn 1"})) << c.says;
        EXPECT_NE(r.err.find(":2: png: no pictures to write: " + c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "shot.png")) << c.says;
    }
}

TEST_F(OrvexRun, ArgumentErrorsPrintTheUsage) {
    const fs::path path = script("");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--size", "12", path.string()},
        {"--size", "0x10", path.string()},
        {"--size", "10x", path.string()},
        {"--events"},
        {"--colour", "red", path.string()},
        {path.string(), path.string()},
    };
    for (const auto& args : cases) {
        const Result r = run(args, "ORVEX_PLUGIN=" + quote(FAKE_PLUGIN_PATH));
        // Status 2 marks a wrong command line, apart from the 1 for a script or plug-in that
        // fails. The first case has no argument to show, hence the test for empty.
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(r.err.find("usage: orvex-run"), std::string::npos) << r.err;
    }
    // Asking for help is no error: the text goes to standard output with status 0, and no script
    // or plug-in has to be named.
    const Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: orvex-run"), std::string::npos);
    EXPECT_NE(help.out.find("--no-gl"), std::string::npos);
}

TEST_F(OrvexRun, FailsClearlyWithoutAPluginObject) {
    const fs::path path = script("cmd x\n");
    // Three failures, each with status 1 and its own message: a library that is not there, a
    // plug-in that loads but gives no object, and a script that cannot be read.
    Result r = run({path.string()}, "ORVEX_PLUGIN=" + quote((dir / "none.so").string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot load the plug-in"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");

    r = run({path.string()}, "FAKE_PLUGIN_REFUSE=1 ORVEX_PLUGIN=" + quote(FAKE_PLUGIN_PATH));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("zarvoOrvexPlugin"), std::string::npos) << r.err;
    // Nothing on standard output: no event is reported when the plug-in never started.
    EXPECT_EQ(r.out, "");

    r = run({(dir / "missing-script.txt").string()}, "ORVEX_PLUGIN=" + quote(FAKE_PLUGIN_PATH));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
}

// ---- with the real plug-in ----

class OrvexRunPlugin : public OrvexRun {
protected:
    void SetUp() override {
        // The base class goes first, since it prepares what the tests use. A skip raised in SetUp
        // keeps the test body from running at all.
        OrvexRun::SetUp();
        if (!fs::exists(fs::path(ORVEX_RUN_PATH).parent_path() / "liborvex.so"))
            GTEST_SKIP() << "liborvex.so is not built beside orvex-run";
    }
    // ORVEX_PLUGIN is not set here, so orvex-run picks its default library. Clouds are off, and
    // the lines are then the plug-in's own events with no start-up lines to cut away.
    Result runPlugin(const std::string& text) { return run({"--clouds", "none", script(text).string()}); }
};

TEST_F(OrvexRunPlugin, ReportsAnEmptyMolecule) {
    const Result r = runPlugin("cmd checkzeroatoms\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.lines, (Lines{"onZerosAtoms"}));
}

TEST_F(OrvexRunPlugin, HostEditsAreSilentAndClicksReport) {
    Result r = runPlugin("cmd addatom -1:5\ncmd checkzeroatoms\nframe\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The atom added by the host brings no event, and the check for an empty molecule is silent
    // too, since there is now one atom.
    EXPECT_EQ(r.lines, Lines{});
    // A new process starts with an empty scene, so the clicked atom is reported as a root,
    // followed by the two other notices.
    r = runPlugin("cmd addatomsmode\nclick 20 20 5\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.lines, (Lines{"onRootAdded 5", "nocycle 0", "onHistory 1 0 1"}));
}

// The path and reason as the plug-in sends them: the path in double quotes.
std::string fileError(const fs::path& path, const std::string& reason) {
    return "onFileError \"" + path.string() + "\" " + reason;
}

TEST_F(OrvexRunPlugin, AnEmptySceneIsNotSavedAndSaysSo) {
    std::ofstream(dir / "old.ovx") << "old";
    const Result r = runPlugin("dialog " + (dir / "old.ovx").string() + "\ncmd savelib\ndialog " + (dir / "new.mol").string() +
                               "\ncmd savemol\n");
    // A refused save is told through events and does not stop the script, so the second save is
    // still tried and the status is 0.
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string empty = "the molecule is empty: nothing to save";
    // Each refusal is a pair: the warning number first, then the file with its reason.
    EXPECT_EQ(r.lines, (Lines{"onWarning 6", fileError(dir / "old.ovx", empty), "onWarning 6", fileError(dir / "new.mol", empty)}));
    EXPECT_EQ(slurp(dir / "old.ovx"), "old");
    EXPECT_FALSE(fs::exists(dir / "new.mol"));
}

// Every writer of orvex-run and the plug-in on a disk that fills up: each names the file and
// the reason, and the files written before stay as they were.
TEST_F(OrvexRunPlugin, AFullDiskIsNamedByEveryWriter) {
    const fs::path disk = dir / "disk";
    // Builds one script for all three writers. Each dialog line must come before its save, which
    // takes the path from it. The png line comes last because its failure stops the script, while
    // a failed save does not.
    const auto saves = [&](const std::string& smiles) {
        return "cmd setsmiles " + smiles + "\ndialog " + (disk / "m.ovx").string() + "\ncmd savelib\ndialog " +
               (disk / "m.mol").string() + "\ncmd savemol\nframe\npng " + (disk / "m.png").string() + "\n";
    };
    const smalldisk::Run run = smalldisk::withSmallDisk(disk, 256 * 1024, [&](const fs::path&) {
        const Result first = runPlugin(saves("CCO"));
        // The first run has to succeed and leave a picture, or there would be no old files to
        // protect.
        if (first.status != 0 || !fs::exists(disk / "m.png")) {
            std::fprintf(stderr, "first run: %d %s\n", first.status, first.err.c_str());
            return false;
        }
        std::map<std::string, std::string> before;
        for (const char* name : {"m.ovx", "m.mol", "m.png"}) before[name] = slurp(disk / name);
        if (!smalldisk::fill(disk)) return false;
        // A larger molecule, so the new files would differ from the old ones and need more room;
        // an overwritten file cannot pass as unchanged.
        const Result full = runPlugin(saves("c1ccccc1CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC"));
        const std::string none = "no space left on the device";
        std::vector<std::string> refusals;
        // Other events, such as those from building the molecule, are left out; only the refusals
        // are compared, in order.
        for (const std::string& line : full.lines)
            if (line.rfind("onWarning", 0) == 0 || line.rfind("onFileError", 0) == 0) refusals.push_back(line);
        // Status 1 comes from the png line alone. Both saves must have reported the full disk
        // before it.
        bool ok = full.status == 1 &&
                  full.err.find("png: cannot write " + (disk / "m.png").string() + ": " + none) != std::string::npos &&
                  refusals == Lines{"onWarning 6", fileError(disk / "m.ovx", none), "onWarning 6", fileError(disk / "m.mol", none)};
        // Each of the three files must still hold the bytes it had before the disk was filled.
        for (const auto& [name, bytes] : before) ok = ok && slurp(disk / name) == bytes;
        std::set<std::string> left;
        for (const auto& entry : fs::directory_iterator(disk)) left.insert(entry.path().filename().string());
        ok = ok && left == std::set<std::string>{"filler", "m.ovx", "m.mol", "m.png"};
        if (!ok) std::fprintf(stderr, "status %d\n%s\n%s\n", full.status, full.out.c_str(), full.err.c_str());
        return ok;
    });
    if (run == smalldisk::Run::Unavailable) GTEST_SKIP() << "no mount namespace for a small file system here";
    EXPECT_EQ(run, smalldisk::Run::Passed);
}

// orvex-run saving a 512-atom molecule over and over ("savelib" and "savemol") is killed at
// random moments: each target is then the old file or the new one, whole, and the next save
// takes away what the killed ones left. ORVEX_KILL_ROUNDS sets how many kills (12).
TEST_F(OrvexRunPlugin, AKilledRunLeavesTheOldOrTheNewFiles) {
    const fs::path files = dir / "files";
    fs::create_directory(files);
    const std::string saves = "dialog " + (files / "m.ovx").string() + "\ncmd savelib\ndialog " + (files / "m.mol").string() +
                              "\ncmd savemol\n";
    // A molfile's second line holds the minute it was written.
    const auto unstamped = [](std::string mol) {
        const std::size_t first = mol.find('\n');
        return first == std::string::npos ? mol : mol.erase(first, mol.find('\n', first + 1) - first);
    };
    // Makes one undisturbed save and returns the bytes of both files, which also stay on disk.
    // --no-gl leaves out the picture side, which these saves do not need.
    const auto contents = [&](const std::string& smiles) {
        const Result r = run({"--no-gl", "--clouds", "none", script("cmd setsmiles " + smiles + "\n" + saves).string()});
        EXPECT_EQ(r.status, 0) << r.err;
        return std::make_pair(slurp(files / "m.ovx"), slurp(files / "m.mol"));
    };
    // 170 carbons in a chain carry 2 × 170 + 2 = 342 hydrogens, together 512 atoms.
    const auto chain = std::string(170, 'C');  // with its hydrogens 512 atoms
    const auto [newOvx, newMol] = contents(chain);
    // The order matters: the small molecule is saved last, so its files are the ones on disk when
    // the first round starts.
    const auto [oldOvx, oldMol] = contents("CCO");
    // 68 bytes for each of the 512 atoms, 34,816 in all, which confirms that the hydrogens are in
    // the file.
    ASSERT_EQ(newOvx.size(), 512u * 68);
    ASSERT_NE(oldOvx, newOvx);
    std::string loop = "cmd setsmiles " + chain + "\n";
    // Enough repeats to keep the run busy until it is killed; a run that ends earlier fails the
    // check on its wait status.
    for (int i = 0; i < 3000; ++i) loop += saves;
    // It has its own name because contents() writes script.txt again.
    const fs::path looping = script(loop, "loop.txt");

    const char* rounds = std::getenv("ORVEX_KILL_ROUNDS");
    // A value that is unset, not a number or not above zero falls back to 12.
    const int count = rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : 12;
    std::mt19937 random(280);
    int leftBehind = 0;
    for (int round = 0; round < count; ++round) {
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Started directly and not through a shell, so that child is the process id of
            // orvex-run itself and the kill hits the writer.
            execl(ORVEX_RUN_PATH, "orvex-run", "--no-gl", "--clouds", "none", "--events", "/dev/null", looping.c_str(),
                  static_cast<char*>(nullptr));
            // Reached only if the program could not be started. _exit leaves without running the
            // test program's own exit handlers in the child.
            _exit(127);
        }
        // Into the saves: once the first one is there, a while longer.
        bool saving = false;
        // 2000 waits of 5 ms make the 10 seconds. A file that differs from the old one means that
        // saving has begun.
        for (int wait = 0; wait < 2000 && !saving; ++wait) {
            saving = slurp(files / "m.ovx") != oldOvx;
            if (!saving) usleep(5000);
        }
        EXPECT_TRUE(saving) << "round " << round << ": nothing saved within 10 s";
        // Up to 0.3 s more, so the kill can land in either of the two saves or between them.
        usleep(std::uniform_int_distribution<useconds_t>(0, 300000)(random));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        // Collects the killed process, so it is gone before the files are read and its status
        // tells how it ended.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
        const std::string ovx = slurp(files / "m.ovx"), mol = unstamped(slurp(files / "m.mol"));
        ASSERT_TRUE(ovx == oldOvx || ovx == newOvx) << "round " << round << ": " << ovx.size() << " bytes";
        // The stamp is cut from both sides, as the kill may come minutes after the expected files
        // were made.
        ASSERT_TRUE(mol == unstamped(oldMol) || mol == unstamped(newMol))
            << "round " << round << ": " << mol.size() << " bytes";
        // More than the two targets means a temporary file was left. This is only counted, since
        // it depends on where the kill fell.
        leftBehind += std::distance(fs::directory_iterator(files), fs::directory_iterator()) > 2;
        // The next kill starts from the old files again.
        std::ofstream(files / "m.ovx", std::ios::binary) << oldOvx;
        std::ofstream(files / "m.mol", std::ios::binary) << oldMol;
    }
    std::printf("%d of %d killed runs left a new file behind\n", leftBehind, count);
    // One last save that is allowed to finish; after it only the two targets may remain.
    contents("CCO");
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(files)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"m.ovx", "m.mol"}));
}
