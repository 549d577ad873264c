// Files that never get stuck: the first record of SD files of any size, saves that survive
// a kill at any moment and leave nothing that piles up, a disk that fills up, an empty scene.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PluginFixture.h"
#include "engine/Engine.h"
#include "io/FileReplace.h"
#include "io/MoleculeFile.h"
#include "io/MoleculeImport.h"
#include "io/MoleculeXml.h"
#include "io/MolfileExport.h"
#include "io/MolfileReader.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "support/SaveLeftovers.h"
#include "support/KillLoop.h"
#include "support/SmallDisk.h"

namespace fs = std::filesystem;
using Events = std::vector<std::string>;

namespace {

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Events refused(const std::string& path, const std::string& reason) {
    return {"onWarning 6", "onFileError \"" + path + "\" " + reason};
}

// A V2000 record of a chain of the given atoms with single bonds; title as its first line.
std::string molfileRecord(const std::string& title, const std::vector<std::string>& atoms) {
    char line[128];
    std::string text = title + "\n  test\n\n";
    std::snprintf(line, sizeof line, "%3zu%3zu  0  0  0  0  0  0  0  0999 V2000\n", atoms.size(), atoms.size() - 1);
    text += line;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n", 1.5 * i, 0.0, 0.0,
                      atoms[i].c_str());
        text += line;
    }
    for (std::size_t i = 1; i < atoms.size(); ++i) {
        std::snprintf(line, sizeof line, "%3zu%3zu  1  0\n", i, i + 1);
        text += line;
    }
    return text + "M  END\n";
}

void collect(AtomNode* node, void* context) { static_cast<std::vector<int>*>(context)->push_back(node->record.element); }

class FileSafety : public ::testing::Test {
protected:
    FileSafety() {
        vireo::Engine::instance().reset();
        char pattern[] = "/tmp/orvex-safety-XXXXXX";
        if (mkdtemp(pattern)) folder = pattern;
        vireo::Engine::instance().resources().setRoot(folder);
    }
    ~FileSafety() override {
        std::error_code error;
        fs::remove_all(folder, error);
        vireo::Engine::instance().reset();
    }

    MoleculeScene* scene() { return plugin.object->scene; }
    Events& events() { return plugin.sink.events; }
    std::string path(const std::string& name) const { return (folder / name).string(); }

    // Element codes in pre-order; empty for an empty molecule.
    std::vector<int> elements() {
        std::vector<int> codes;
        if (scene()->root) walkPreOrder(scene()->root, collect, &codes);
        return codes;
    }

    // As "loadmol" reads the file its dialog chose.
    Events import(const std::string& name) {
        vireo::Engine::instance().resources().approve(path(name));
        events().clear();
        importMolfile(scene(), path(name).c_str());
        return events();
    }
    // Loaded: the build's events and no refusal.
    bool imported(const std::string& name) {
        const Events sent = import(name);
        return !sent.empty() && std::count(sent.begin(), sent.end(), "onWarning 6") == 0;
    }

    void smiles(const std::string& text) {
        ASSERT_TRUE(importSmiles(scene(), text));
        events().clear();
    }

    fs::path folder;
    PluginFixture plugin;
};

// ---------------------------------------------------------------------------------------
// SD files

TEST_F(FileSafety, TheFirstRecordOfTenThousandLoads) {
    const std::string first = molfileRecord("methanol", {"C", "O"});
    const std::string other = molfileRecord("ethane", {"C", "C"}) + ">  <NOTE>\n" + std::string(100, 'n') + "\n\n$$$$\n";
    std::ofstream out(folder / "big.sdf", std::ios::binary);
    out << first << ">  <ID>\n1\n\n$$$$\n";
    for (int i = 1; i < 10000; ++i) out << other;
    out.close();
    ASSERT_GT(fs::file_size(folder / "big.sdf"), 3u * MaxMolfileSize);

    EXPECT_TRUE(imported("big.sdf")) << ::testing::PrintToString(events());
    const std::vector<int> codes = elements();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 7), 1) << "the methanol of the first record";
    EXPECT_EQ(codes.size(), 6u);
}

TEST_F(FileSafety, OnlyTheFirstRecordIsEverRead) {
    // Nearly 2 GB, all but the first record a hole: reading on would take long and fail.
    for (const std::string& first : {molfileRecord("methanol", {"C", "O"}),
                                     molfileRecord("methanol", {"C", "O"}) + "$$$$\n",
                                     // line ends of another system, and an end line with more after it
                                     [] {
                                         std::string text = molfileRecord("methanol", {"C", "O"});
                                         std::string crlf;
                                         for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
                                         return crlf;
                                     }()}) {
        SCOPED_TRACE(first);
        {
            std::ofstream(folder / "huge.sdf", std::ios::binary) << first;
        }
        fs::resize_file(folder / "huge.sdf", 2000000000u);
        EXPECT_TRUE(imported("huge.sdf")) << ::testing::PrintToString(events());
        const std::vector<int> codes = elements();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 7), 1);
    }
}

// The host serves no stream of more than 2 GiB: such a file is refused by its size, in words.
TEST_F(FileSafety, AFileTheHostCannotServeSaysWhy) {
    std::ofstream(folder / "larger.sdf", std::ios::binary) << molfileRecord("methanol", {"C", "O"});
    fs::resize_file(folder / "larger.sdf", 3000000000u);
    const std::string reason = "too large (more than 2147483647 bytes)";
    EXPECT_EQ(import("larger.sdf"), (Events{"onWarning 6", "onImportError the file cannot be opened",
                                            "onFileError \"" + path("larger.sdf") + "\" " + reason}));
}

TEST_F(FileSafety, AFirstRecordBeyondTheLimitIsRefusedAndOneAtItLoads) {
    const std::string record = molfileRecord("", {"C", "O"});
    // The title line makes the record exactly the limit long, then one byte longer.
    const std::size_t pad = MaxMolfileSize - record.size();
    const std::string atLimit = std::string(pad, 't') + record;
    ASSERT_EQ(atLimit.size(), MaxMolfileSize);
    std::ofstream(folder / "at.sdf", std::ios::binary) << atLimit << "$$$$\n" << std::string(5000000, 'x');
    std::ofstream(folder / "over.sdf", std::ios::binary) << "t" << atLimit << "$$$$\n";
    std::ofstream(folder / "endless.sdf", std::ios::binary) << record.substr(0, record.size() - 7) << std::string(3000000, 'x');

    EXPECT_TRUE(imported("at.sdf")) << ::testing::PrintToString(events());
    ASSERT_EQ(elements().size(), 6u);
    const std::string tooLarge = "too large (more than 1048576 bytes in its first record)";
    for (const char* name : {"over.sdf", "endless.sdf"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(import(name), (Events{"onWarning 6", "onImportError " + tooLarge,
                                        "onFileError \"" + path(name) + "\" " + tooLarge}));
        EXPECT_EQ(elements().size(), 6u);
    }
}

TEST_F(FileSafety, AMalformedRecordNamesItsLine) {
    std::string record = molfileRecord("broken", {"C", "O", "C"});
    // The last bond line cut short: line 9 of the record.
    record.replace(record.find("  2  3  1  0"), 12, "  2");
    std::ofstream(folder / "broken.mol", std::ios::binary) << record;
    std::ofstream(folder / "empty.mol", std::ios::binary);
    const Events broken = import("broken.mol");
    ASSERT_EQ(broken.size(), 3u);
    EXPECT_EQ(broken[0], "onWarning 6");
    EXPECT_EQ(broken[1], "onImportError molfile line 9: the bond line has no atoms and type");
    EXPECT_EQ(broken[2], "onFileError \"" + path("broken.mol") + "\" malformed at line 9: the bond line has no atoms and type");
    EXPECT_EQ(import("empty.mol"), (Events{"onWarning 6", "onImportError the file is empty",
                                           "onFileError \"" + path("empty.mol") + "\" the file is empty"}));
    EXPECT_TRUE(elements().empty());
}

TEST_F(FileSafety, AnXmlResourceBeyondTheBoundSaysSo) {
    std::string text = "<atom type=\"c\">";
    for (int i = 0; i < 1100; ++i) text += "<atom type=\"h\"/>";
    std::ofstream(folder / "many.xml") << text << "</atom>";
    events().clear();
    loadMoleculeXml(scene(), "many.xml");
    EXPECT_EQ(events(), refused("many.xml", "too large (more than 512 nodes or 1024 atom elements)"));
    EXPECT_TRUE(elements().empty());
}

// ---------------------------------------------------------------------------------------
// Saves

struct Saver {
    const char* name;
    void (*save)(MoleculeScene*, const char*);
};
const Saver Savers[] = {{"savelib", saveMolecule}, {"savemol", exportMolfile}};

TEST_F(FileSafety, AnEmptySceneIsRefusedAndTheOldFileKept) {
    for (const Saver& saver : Savers) {
        SCOPED_TRACE(saver.name);
        const fs::path target = folder / saver.name;
        std::ofstream(target) << "the old file";
        events().clear();
        saver.save(scene(), target.c_str());
        EXPECT_EQ(events(), refused(target.string(), "the molecule is empty: nothing to save"));
        EXPECT_EQ(slurp(target), "the old file");
    }
    EXPECT_EQ(leftovers::names(folder), (std::set<std::string>{"savelib", "savemol"}));
}

TEST_F(FileSafety, ThousandLeftoversOfCrashedSavesAreRemovedAndNothingElse) {
    smiles("CCO");
    for (const Saver& saver : Savers) {
        SCOPED_TRACE(saver.name);
        const fs::path dir = folder / saver.name;
        fs::create_directory(dir);
        std::set<std::string> kept = leftovers::plant(dir, "mol", 1000);
        ASSERT_EQ(leftovers::names(dir).size(), kept.size() + 1000);
        saver.save(scene(), (dir / "mol").c_str());
        EXPECT_TRUE(events().empty()) << ::testing::PrintToString(events());
        kept.insert("mol");
        EXPECT_EQ(leftovers::names(dir), kept);
        EXPECT_EQ(slurp(dir / "linked"), "named by a link");
        EXPECT_GT(fs::file_size(dir / "mol"), 0u);
    }
}

// A name that fits leaves room for no long suffix: the new file's name is cut to fit, and
// its leftovers are still found.
TEST_F(FileSafety, ALongNameSavesAndItsLeftoversGo) {
    smiles("CCO");
    const std::string base = std::string(251, 'n') + ".ovx";
    const std::string cut = base.substr(0, 255 - std::string(".orvex-save-").size() - 10 - 1 - 20);
    for (const Saver& saver : Savers) {
        SCOPED_TRACE(saver.name);
        const fs::path dir = folder / saver.name;
        fs::create_directory(dir);
        std::ofstream(dir / (cut + ".orvex-save-" + std::to_string(leftovers::deadProcess(0)) + "-3")) << "half";
        events().clear();
        saver.save(scene(), (dir / base).c_str());
        EXPECT_TRUE(events().empty()) << ::testing::PrintToString(events());
        EXPECT_EQ(leftovers::names(dir), std::set<std::string>{base});
    }
}

// A file, a symbolic link and a folder already at the names a save's new file may take: the
// save goes past them to a free name, or fails when none is free, and never writes through,
// renames or removes what was there. Names from 0 up: a test process makes far fewer saves.
TEST_F(FileSafety, WhatStandsAtTheNewFilesNamesIsPassedAndKept) {
    const fs::path target = folder / "target.ovx";
    const std::string old = "the file before";
    std::ofstream(target) << old;
    std::ofstream(folder / "victim") << "named by links";
    constexpr int Names = 6000;
    // A file, a link and a folder, then a free name, over and over; the free ones are filled
    // with files later.
    auto occupy = [&](int i, int kind) {
        const fs::path at = folder / leftovers::leftoverName("target.ovx", ::getpid(), i);
        if (kind == 0) std::ofstream(at) << "stood at " << i;
        if (kind == 1) fs::create_symlink(folder / "victim", at);
        if (kind == 2) fs::create_directory(at);
    };
    for (int i = 0; i < Names; ++i)
        if (i % 4 != 3) occupy(i, i % 4);
    auto untouched = [&](int i) {
        const fs::path at = folder / leftovers::leftoverName("target.ovx", ::getpid(), i);
        const int kind = i % 4 == 3 ? 0 : i % 4;
        if (kind == 0) return slurp(at) == "stood at " + std::to_string(i);
        if (kind == 1) return fs::is_symlink(at) && fs::read_symlink(at) == folder / "victim";
        return fs::is_directory(fs::symlink_status(at)) && fs::is_empty(at);
    };
    auto allUntouched = [&](bool gaps) {
        for (int i = 0; i < Names; ++i)
            if (!(gaps && i % 4 == 3) && !untouched(i)) return ::testing::AssertionFailure() << "name " << i;
        if (slurp(folder / "victim") != "named by links") return ::testing::AssertionFailure() << "written through a link";
        return ::testing::AssertionSuccess();
    };
    const std::size_t entries = leftovers::names(folder).size();

    const std::string first = "the first new file";
    FileProblem problem = FileProblem::NotFound;
    EXPECT_TRUE(replaceFile(target.string(), first.data(), first.size(), &problem)) << fileProblemWords(problem);
    EXPECT_EQ(slurp(target), first);
    EXPECT_TRUE(allUntouched(true));
    EXPECT_EQ(leftovers::names(folder).size(), entries) << "a new file left behind";

    for (int i = 3; i < Names; i += 4) occupy(i, 0);
    const std::string second = "never written";
    EXPECT_FALSE(replaceFile(target.string(), second.data(), second.size(), &problem));
    EXPECT_EQ(slurp(target), first);
    EXPECT_TRUE(allUntouched(false));
    EXPECT_EQ(leftovers::names(folder).size(), entries + Names / 4);
}

// Many saves at once to one target: no two take the same new name, none fails.
TEST_F(FileSafety, SavesAtTheSameTimeNeverShareANewFile) {
    const fs::path target = folder / "shared";
    std::vector<std::string> contents;
    for (int t = 0; t < 8; ++t) contents.push_back(std::string(20000 + t, char('a' + t)));
    std::vector<int> failures(contents.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < contents.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i)
                if (!replaceFile(target.string(), contents[t].data(), contents[t].size())) ++failures[t];
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(contents.size(), 0));
    EXPECT_NE(std::find(contents.begin(), contents.end(), slurp(target)), contents.end());
    EXPECT_EQ(leftovers::names(folder), std::set<std::string>{"shared"});
}

// A process saving one of two contents over and over is killed at a random moment; the
// target is then one of the two, whole. ORVEX_KILL_ROUNDS sets how many kills (30).
TEST_F(FileSafety, AKilledSaveLeavesTheOldOrTheNewFile) {
    const fs::path target = folder / "target.ovx";
    const std::string contents[2] = {std::string(700000, 'a') + "end a", std::string(900000, 'b') + "end b"};
    ASSERT_TRUE(replaceFile(target.string(), contents[0].data(), contents[0].size()));
    const int rounds = killloop::rounds(30);
    std::mt19937 random(28);
    int leftBehind = 0;
    for (int round = 0; round < rounds; ++round) {
        const useconds_t delay = std::uniform_int_distribution<useconds_t>(500, 40000)(random);
        ASSERT_TRUE(killloop::killDuring(
            [&] {
                for (unsigned i = 0;; ++i) replaceFile(target.string(), contents[i % 2].data(), contents[i % 2].size());
            },
            [&] { usleep(delay); }));
        const std::string now = slurp(target);
        ASSERT_TRUE(now == contents[0] || now == contents[1]) << "round " << round << ": " << now.size() << " bytes";
        leftBehind += leftovers::names(folder).size() > 1;
    }
    std::printf("%d of %d kills left a new file behind\n", leftBehind, rounds);
    // The next save takes away what the killed ones left.
    ASSERT_TRUE(replaceFile(target.string(), contents[1].data(), contents[1].size()));
    EXPECT_EQ(leftovers::names(folder), std::set<std::string>{"target.ovx"});
}

// Every saver on a disk that fills up: the old file stays, the reason is named, nothing is
// left beside it.
TEST_F(FileSafety, AFullDiskIsNamedAndCostsNoFile) {
    smiles("C1CCCCC1CCCCCCCCCCCC");
    const smalldisk::Run run = smalldisk::withSmallDisk(folder / "disk", 64 * 1024, [&](const fs::path& disk) {
        bool ok = true;
        for (const Saver& saver : Savers) {
            const fs::path target = disk / saver.name;
            std::ofstream(target) << "the old file";
            if (!smalldisk::fill(disk)) return false;
            events().clear();
            saver.save(scene(), target.c_str());
            const Events expected = refused(target.string(), "no space left on the device");
            if (events() != expected || slurp(target) != "the old file") {
                std::fprintf(stderr, "%s: %s\n", saver.name, ::testing::PrintToString(events()).c_str());
                ok = false;
            }
            fs::remove(disk / "filler");
        }
        const std::set<std::string> left = leftovers::names(disk);
        if (left != std::set<std::string>{"savelib", "savemol"}) {
            std::fprintf(stderr, "left: %s\n", ::testing::PrintToString(left).c_str());
            ok = false;
        }
        return ok;
    });
    if (run == smalldisk::Run::Unavailable) GTEST_SKIP() << "no mount namespace for a small file system here";
    EXPECT_EQ(run, smalldisk::Run::Passed);
}

}  // namespace
