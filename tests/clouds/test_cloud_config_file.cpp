// Cloud configurations: finding the mesh they name and loading it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempFolder.h"
#include "engine/CloudConfigFile.h"

using vireo::CloudConfigFile;

namespace {

// One face over three vertices, hence the 3 vertices and 3 indices expected of a good load.
const char* const Triangle = "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";

}  // namespace

TEST(CloudConfigFile, FindsTheMeshRelativeToItsFolder) {
    struct Case {
        const char* name;
        const char* text;
        const char* mesh;  // where the mesh is, relative to the temporary folder
    };
    // Each text is saved as lobe/mesh.cfg, so the expected place shows what the name is resolved
    // against: cloud.x leads to lobe/cloud.x, and ../shared/cloud.x to shared/cloud.x.
    const Case cases[] = {
        {"plain", "mesh = cloud.x\n", "lobe/cloud.x"},
        {"comments and other keys",
         "# a lobe\n// written by hand\n\ncolour = red\n  mesh=cloud.x  \n", "lobe/cloud.x"},
        {"CRLF and a byte-order mark", "\xEF\xBB\xBF# lobe\r\nmesh = cloud.x\r\n", "lobe/cloud.x"},
        {"no final newline", "mesh = cloud.x", "lobe/cloud.x"},
        {"sub-folder", "mesh = parts/cloud.x\n", "lobe/parts/cloud.x"},
        {"shared with a sibling", "mesh = ../shared/cloud.x\n", "shared/cloud.x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so a mesh written for an earlier one can't satisfy a later
        // one.
        TempFolder tmp;
        tmp.write(c.mesh, Triangle);
        const std::string path = tmp.write("lobe/mesh.cfg", c.text);
        CloudConfigFile cfg;
        ASSERT_TRUE(cfg.load(path)) << cfg.error();
        EXPECT_EQ(cfg.meshPath(), (tmp.path() / c.mesh).lexically_normal().string());
        EXPECT_EQ(cfg.mesh().vertexCount(), 3);
        EXPECT_EQ(cfg.mesh().indexCount(), 3);
    }
}

TEST(CloudConfigFile, RefusesWhatNamesNoUsableMesh) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"empty", "", "no mesh named"},
        {"only comments", "# mesh = cloud.x\n", "no mesh named"},
        {"empty name", "mesh =  \n", "line 1: empty mesh name"},
        {"named twice", "mesh = cloud.x\nmesh = cloud.x\n", "line 2: mesh named twice"},
        {"not key = value", "# lobe\nmesh cloud.x\n", "line 2: expected key = value"},
        {"absolute", "mesh = /tmp/cloud.x\n", "must be relative"},
        {"missing mesh", "mesh = other.x\n", "other.x: no such file"},
        {"broken mesh", "mesh = broken.x\n", "broken.x: line 2: no Mesh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        // The good and the broken mesh are there in every case, so only the configuration text
        // decides the outcome.
        tmp.write("cloud.x", Triangle);
        tmp.write("broken.x", "xof 0303txt 0032\n");
        const std::string path = tmp.write("mesh.cfg", c.text);
        CloudConfigFile cfg;
        EXPECT_FALSE(cfg.load(path));
        // A match at position 0 means the message opens with the configuration's own path, even
        // when the trouble lies in the mesh.
        EXPECT_EQ(cfg.error().rfind(path + ": ", 0), 0u) << cfg.error();
        EXPECT_NE(cfg.error().find(c.message), std::string::npos) << cfg.error();
        // A refused load must leave no vertices behind, the broken mesh included.
        EXPECT_EQ(cfg.mesh().vertexCount(), 0);
    }
}

TEST(CloudConfigFile, RefusesMissingAndOversizedFiles) {
    TempFolder tmp;
    CloudConfigFile cfg;
    const std::string missing = (tmp.path() / "mesh.cfg").string();
    EXPECT_FALSE(cfg.load(missing));
    EXPECT_NE(cfg.error().find(missing), std::string::npos);

    tmp.write("cloud.x", Triangle);
    std::string big = "mesh = cloud.x\n";
    // The 15 bytes of valid text push the file 15 bytes over the limit. The filler is a comment
    // and cloud.x exists, so size is the only ground for refusal.
    big += std::string(CloudConfigFile::MaxFileBytes, '#');
    // The same object has just failed on the missing file, so its error text has to be replaced.
    EXPECT_FALSE(cfg.load(tmp.write("big.cfg", big)));
    EXPECT_NE(cfg.error().find("too large"), std::string::npos) << cfg.error();
}
