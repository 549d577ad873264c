// The generated cloud meshes: files, shapes, normals and winding as the drawing uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "cloudgen/CloudSet.h"
#include "engine/CloudConfigFile.h"
#include "engine/XMeshFile.h"
#include "maths/CalQuaternion.h"
#include "maths/CalVector.h"

using cloudgen::CloudId;

namespace {

struct V3 {
    double x, y, z;
};
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
double dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(V3 a) {
    return std::sqrt(dot(a, a));
}

// A mesh as the objects library hands it out.
struct Mesh {
    std::vector<V3> positions, normals;
    std::vector<std::array<int, 3>> triangles;
};

Mesh fromReader(const vireo::XMeshFile& file) {
    Mesh m;
    const auto& v = file.vertices();
    for (int i = 0; i < file.vertexCount(); ++i) {
        const float* p = &v[static_cast<std::size_t>(i) * 6];
        m.positions.push_back({p[0], p[1], p[2]});
        m.normals.push_back({p[3], p[4], p[5]});
    }
    const auto& ix = file.indices();
    for (std::size_t i = 0; i + 2 < ix.size(); i += 3)
        m.triangles.push_back({ix[i], ix[i + 1], ix[i + 2]});
    return m;
}

const char* meshFile(CloudId id) {
    for (const auto& f : cloudgen::cloudFiles())
        if (f.id == id) return f.mesh;
    return "";
}

// Writes the set once per test binary and reads every mesh back through the reader.
class CloudSet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder();
        std::string error;
        ASSERT_TRUE(cloudgen::writeCloudSet(folder_->path(), error)) << error;
        meshes_ = new std::map<CloudId, Mesh>();
        for (const auto& f : cloudgen::cloudFiles()) {
            vireo::XMeshFile file;
            ASSERT_TRUE(file.load((folder_->path() / f.mesh).string())) << file.error();
            (*meshes_)[f.id] = fromReader(file);
        }
    }
    static void TearDownTestSuite() {
        delete meshes_;
        delete folder_;
        meshes_ = nullptr;
        folder_ = nullptr;
    }
    static const Mesh& mesh(CloudId id) { return meshes_->at(id); }

    static inline TempFolder* folder_ = nullptr;
    static inline std::map<CloudId, Mesh>* meshes_ = nullptr;
};

const CloudId AllClouds[] = {CloudId::SigmaFatParent, CloudId::SigmaEven,  CloudId::SigmaThin,
                             CloudId::SigmaFatAtom,   CloudId::PiLobe,     CloudId::AtomS,
                             CloudId::AtomP,          CloudId::AtomPParent};

struct Box {
    V3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
};
Box bounds(const Mesh& m) {
    Box b;
    for (const V3& p : m.positions) {
        b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y), std::min(b.lo.z, p.z)};
        b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y), std::max(b.hi.z, p.z)};
    }
    return b;
}

double radial(const V3& p) {
    return std::hypot(p.y, p.z);
}

// Largest distance from the x axis among the vertices with x in [from, to].
double widest(const Mesh& m, double from, double to) {
    double r = 0.0;
    for (const V3& p : m.positions)
        if (p.x >= from && p.x <= to) r = std::max(r, radial(p));
    return r;
}

double xOfWidest(const Mesh& m) {
    double r = -1.0, x = 0.0;
    for (const V3& p : m.positions)
        if (radial(p) > r) r = radial(p), x = p.x;
    return x;
}

// 1 when cross(b - a, c - a) points to the outer side given, -1 when inward.
int windingSign(V3 a, V3 b, V3 c, V3 outward) {
    const double d = dot(cross(b - a, c - a), outward);
    return d > 0.0 ? 1 : (d < 0.0 ? -1 : 0);
}

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The build's files are what the generator writes now, byte for byte, and nothing else.
TEST_F(CloudSet, BuiltAssetsAreTheGeneratedFiles) {
    const auto files = cloudgen::generateCloudSet();
    const auto again = cloudgen::generateCloudSet();
    ASSERT_EQ(files.size(), again.size());
    std::set<std::string> expected;
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].path, again[i].path);
        EXPECT_TRUE(files[i].text == again[i].text) << files[i].path << " differs between runs";
        expected.insert(files[i].path);
        EXPECT_TRUE(readAll(folder_->path() / files[i].path) == files[i].text) << files[i].path;
        EXPECT_TRUE(readAll(std::filesystem::path(ORVEX_CLOUD_ASSETS) / files[i].path) ==
                    files[i].text)
            << files[i].path << " in the build's assets/clouds/ is stale";
    }
    std::set<std::string> built;
    for (const auto& e : std::filesystem::recursive_directory_iterator(ORVEX_CLOUD_ASSETS))
        if (e.is_regular_file())
            built.insert(std::filesystem::relative(e.path(), ORVEX_CLOUD_ASSETS).generic_string());
    EXPECT_EQ(built, expected);
}

// The meshes are generated on every machine, so their bytes must not depend on the compiler,
// its flags or the library: each file keeps the size and FNV-1a hash it had when the meshes
// were last changed on purpose (then print the new values from this test and update them).
TEST_F(CloudSet, GeneratedBytesAreTheSameEverywhere) {
    struct Expected {
        const char* path;
        std::size_t size;
        std::uint64_t hash;
    };
    const Expected table[] = {
        {"cloudcc.x", 255996, 0xee227212064f0facull},
        {"cloudg.x", 255835, 0xec1a6cbe58796111ull},
        {"cloudg2.x", 256196, 0xca0718ceccc4bc54ull},
        {"cloudss.x", 255956, 0xb8f16e2ae5bae45bull},
        {"clouds2/cloudD/cloud.x", 256475, 0x6a7e672453a28f59ull},
        {"clouds2/cloudD/mesh.cfg", 55, 0x4265144d6452d693ull},
        {"clouds2/cloudP/cloud.x", 255955, 0x90ffb6b3d887debaull},
        {"clouds2/cloudP/mesh.cfg", 65, 0x597c055d476d201bull},
        {"clouds2/cloudP2/cloud.x", 255156, 0x2db118492c175b4aull},
        {"clouds2/cloudP2/mesh.cfg", 70, 0xc732e35019faa45bull},
        {"clouds2/cloudS/cloud.x", 164059, 0xf8d4f91e84d048b8ull},
        {"clouds2/cloudS/mesh.cfg", 47, 0xb46b2339b554dbfaull},
    };
    std::map<std::string, std::string> files;
    for (auto& f : cloudgen::generateCloudSet()) files[f.path] = std::move(f.text);
    ASSERT_EQ(files.size(), std::size(table));
    for (const Expected& e : table) {
        const auto found = files.find(e.path);
        ASSERT_NE(found, files.end()) << e.path;
        std::uint64_t hash = 0xcbf29ce484222325ull;
        for (const char c : found->second) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3ull;
        }
        EXPECT_EQ(found->second.size(), e.size) << e.path;
        EXPECT_EQ(hash, e.hash) << e.path << std::hex << ": 0x" << hash;
    }
}

// The scene's nine entries load as the scene loads them: ".cfg" through the configuration
// object, the rest as meshes; each gives the generator's vertices and triangles.
TEST_F(CloudSet, EveryTableEntryLoadsWithTheGeneratorsData) {
    const std::pair<const char*, CloudId> table[] = {
        {"cloudg.x", CloudId::SigmaFatParent},
        {"cloudcc.x", CloudId::SigmaEven},
        {"clouds2/cloudD/mesh.cfg", CloudId::PiLobe},
        {"cloudss.x", CloudId::SigmaThin},
        {"cloudg2.x", CloudId::SigmaFatAtom},
        {"clouds2/cloudD/mesh.cfg", CloudId::PiLobe},
        {"clouds2/cloudS/mesh.cfg", CloudId::AtomS},
        {"clouds2/cloudP/mesh.cfg", CloudId::AtomP},
        {"clouds2/cloudP2/mesh.cfg", CloudId::AtomPParent},
    };
    for (const auto& [name, id] : table) {
        SCOPED_TRACE(name);
        const std::string path = (folder_->path() / name).string();
        vireo::XMeshFile direct;
        vireo::CloudConfigFile config;
        const vireo::XMeshFile* file = &direct;
        if (std::string(name).find(".cfg") != std::string::npos) {
            ASSERT_TRUE(config.load(path)) << config.error();
            EXPECT_EQ(config.meshPath(), (folder_->path() / meshFile(id)).string());
            file = &config.mesh();
        } else {
            ASSERT_TRUE(direct.load(path)) << direct.error();
        }
        const cloudgen::CloudMesh built = cloudgen::buildCloudMesh(id);
        ASSERT_EQ(file->vertexCount(), static_cast<int>(built.positions.size()));
        ASSERT_EQ(file->indexCount(), static_cast<int>(built.triangles.size() * 3));
        EXPECT_GE(file->vertexCount(), 1000);
        EXPECT_LE(file->vertexCount(), 3000);
        const Mesh read = fromReader(*file);
        for (std::size_t i = 0; i < built.positions.size(); ++i) {
            const auto& p = built.positions[i];
            ASSERT_NEAR(length(read.positions[i] - V3{p.x, p.y, p.z}), 0.0, 2e-6) << "vertex " << i;
        }
        for (std::size_t t = 0; t < built.triangles.size(); ++t)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(read.triangles[t][static_cast<std::size_t>(k)],
                          static_cast<int>(built.triangles[t][static_cast<std::size_t>(k)]));
    }
}

// Every normal is unit length and leaves the body: away from the x axis through the vertex's
// ring, and at the two poles away from the middle; and it agrees with every face it touches.
TEST_F(CloudSet, NormalsAreUnitAndOutward) {
    for (CloudId id : AllClouds) {
        SCOPED_TRACE(meshFile(id));
        const Mesh& m = mesh(id);
        const Box b = bounds(m);
        const double middle = (b.lo.x + b.hi.x) / 2;
        for (std::size_t i = 0; i < m.positions.size(); ++i) {
            const V3 p = m.positions[i], n = m.normals[i];
            ASSERT_NEAR(length(n), 1.0, 1e-5) << "vertex " << i;
            if (radial(p) > 1e-6) {
                ASSERT_GT(dot(n, V3{0.0, p.y, p.z}), 0.0) << "vertex " << i;
            } else {
                ASSERT_NEAR(std::fabs(n.x), 1.0, 1e-6) << "pole " << i;
                ASSERT_GT(n.x * (p.x - middle), 0.0) << "pole " << i;
            }
        }
        for (const auto& t : m.triangles) {
            const V3 face =
                cross(m.positions[t[1]] - m.positions[t[0]], m.positions[t[2]] - m.positions[t[0]]);
            for (int k : t) ASSERT_GT(dot(face, m.normals[k]), 0.0) << "vertex " << k;
        }
    }
    // The s cloud is a sphere about the atom: normal = position / radius.
    for (std::size_t i = 0; i < mesh(CloudId::AtomS).positions.size(); ++i) {
        const V3 p = mesh(CloudId::AtomS).positions[i], n = mesh(CloudId::AtomS).normals[i];
        ASSERT_NEAR(length(p), 4.5, 1e-5);
        ASSERT_NEAR(dot(n, p) / length(p), 1.0, 1e-6) << "vertex " << i;
    }
}

// Closed and consistently wound: every edge is used once in each direction, and the enclosed
// volume (by the divergence theorem over the triangles as wound) is positive.
TEST_F(CloudSet, SurfacesAreClosedAndWoundOutward) {
    for (CloudId id : AllClouds) {
        SCOPED_TRACE(meshFile(id));
        const Mesh& m = mesh(id);
        std::map<std::pair<int, int>, int> edges;
        double volume = 0.0;
        for (const auto& t : m.triangles) {
            for (int k = 0; k < 3; ++k)
                ++edges[{t[static_cast<std::size_t>(k)], t[static_cast<std::size_t>((k + 1) % 3)]}];
            volume += dot(m.positions[t[0]], cross(m.positions[t[1]], m.positions[t[2]])) / 6.0;
        }
        for (const auto& [e, count] : edges) {
            ASSERT_EQ(count, 1) << e.first << "-" << e.second;
            ASSERT_EQ(edges.count({e.second, e.first}), 1u) << e.first << "-" << e.second;
        }
        EXPECT_GT(volume, 0.0);
    }
}

// The unit cylinder as the scene builds it, drawn as a strip (every second triangle reversed):
// its triangles turn the same way about their outer side as every cloud triangle does.
TEST_F(CloudSet, WindingAgreesWithTheUnitCylinder) {
    const CalVector axis(1.0f, 0.0f, 0.0f);
    CalVector h(0.0f, 0.9f, 0.3f);
    h.normalize();
    CalVector n = axis.getNormal(h);
    n.normalize();
    std::vector<V3> strip, normals;
    for (int i = 0; i <= 36; ++i) {
        const float angle = i == 36 ? 0.0f : static_cast<float>(i) * 6.28f / 36.0f;
        CalVector r = n;
        r *= CalQuaternion(axis, angle);
        const V3 rr{r.x, r.y, r.z};
        strip.push_back({0.3 * rr.x, 0.3 * rr.y, 0.3 * rr.z});
        strip.push_back({1.0 + 0.3 * rr.x, 0.3 * rr.y, 0.3 * rr.z});
        normals.push_back(rr);
        normals.push_back(rr);
    }
    std::set<int> cylinderSigns;
    for (int t = 0; t < 72; ++t) {
        const int a = t % 2 == 0 ? t : t + 1, b = t % 2 == 0 ? t + 1 : t, c = t + 2;
        const V3 outward = normals[static_cast<std::size_t>(a)] +
                           normals[static_cast<std::size_t>(b)] +
                           normals[static_cast<std::size_t>(c)];
        cylinderSigns.insert(windingSign(strip[static_cast<std::size_t>(a)],
                                         strip[static_cast<std::size_t>(b)],
                                         strip[static_cast<std::size_t>(c)], outward));
    }
    ASSERT_EQ(cylinderSigns.size(), 1u);
    const int cylinder = *cylinderSigns.begin();
    ASSERT_NE(cylinder, 0);

    for (CloudId id : AllClouds) {
        SCOPED_TRACE(meshFile(id));
        const Mesh& m = mesh(id);
        for (const auto& t : m.triangles) {
            const V3 outward = m.normals[t[0]] + m.normals[t[1]] + m.normals[t[2]];
            ASSERT_EQ(windingSign(m.positions[t[0]], m.positions[t[1]], m.positions[t[2]], outward),
                      cylinder);
        }
    }
}

// Link clouds cover the link from the parent (-6.4) to the atom (0) with a margin past both.
TEST_F(CloudSet, LinkCloudsSpanTheLink) {
    for (CloudId id :
         {CloudId::SigmaFatParent, CloudId::SigmaEven, CloudId::SigmaThin, CloudId::SigmaFatAtom}) {
        SCOPED_TRACE(meshFile(id));
        const Box b = bounds(mesh(id));
        EXPECT_LT(b.lo.x, -6.4 - 1.0);
        EXPECT_GT(b.lo.x, -6.4 - 2.5);
        EXPECT_GT(b.hi.x, 1.0);
        EXPECT_LT(b.hi.x, 2.5);
        EXPECT_NEAR(b.lo.y + b.hi.y, 0.0, 1e-5);
        EXPECT_NEAR(b.lo.z + b.hi.z, 0.0, 1e-5);
    }
}

// Entry 0 serves s-p, s-d and d-p (atom first), entry 4 the reverse pairs: the block order
// p, d, s puts the fatter end at the parent in "cloudg.x" and at the atom in "cloudg2.x".
TEST_F(CloudSet, MixedLinkCloudsAreFatterAtTheirPOrDEnd) {
    const Mesh& g = mesh(CloudId::SigmaFatParent);
    const Mesh& g2 = mesh(CloudId::SigmaFatAtom);
    EXPECT_GT(widest(g, -20.0, -4.8), 1.3 * widest(g, -1.6, 20.0));
    EXPECT_GT(widest(g2, -1.6, 20.0), 1.3 * widest(g2, -20.0, -4.8));
    ASSERT_EQ(g.positions.size(), g2.positions.size());
    for (std::size_t i = 0; i < g.positions.size(); ++i) {
        const V3 p = g.positions[i], q = g2.positions[i];
        ASSERT_NEAR(q.x, -6.4 - p.x, 2e-6);
        ASSERT_NEAR(q.y, p.y, 1e-6);
        ASSERT_NEAR(q.z, p.z, 1e-6);
    }
    for (CloudId id : {CloudId::SigmaEven, CloudId::SigmaThin}) {
        SCOPED_TRACE(meshFile(id));
        EXPECT_NEAR(widest(mesh(id), -20.0, -4.8), widest(mesh(id), -1.6, 20.0), 1e-3);
    }
    EXPECT_LT(widest(mesh(CloudId::SigmaThin), -20, 20), widest(mesh(CloudId::SigmaEven), -20, 20));
}

// The pi lobe lies along the link on the axis, so the +-3 shifts of the drawing put the pair
// beside the link without touching each other, and it is thinner than the link clouds.
TEST_F(CloudSet, PiLobeLiesAlongTheLinkOnTheAxis) {
    const Mesh& lobe = mesh(CloudId::PiLobe);
    const Box b = bounds(lobe);
    EXPECT_NEAR(b.lo.x, -6.4, 1e-5);
    EXPECT_NEAR(b.hi.x, 0.0, 1e-5);
    EXPECT_NEAR(b.lo.y + b.hi.y, 0.0, 1e-5);
    EXPECT_NEAR(b.lo.z + b.hi.z, 0.0, 1e-5);
    const double r = widest(lobe, -20, 20);
    EXPECT_LT(r, 3.0);
    EXPECT_NEAR(xOfWidest(lobe), -3.2, 0.2);
    for (CloudId id : {CloudId::SigmaFatParent, CloudId::SigmaEven, CloudId::SigmaFatAtom})
        EXPECT_LT(r, widest(mesh(id), -20, 20)) << meshFile(id);
}

// Atomic p clouds: from the nucleus towards the other atom, wide at the far end.
TEST_F(CloudSet, AtomicPCloudsPointAtTheOtherAtom) {
    const Box own = bounds(mesh(CloudId::AtomP));
    EXPECT_GT(own.hi.x, 0.0);
    EXPECT_LT(own.hi.x, 1.0);
    EXPECT_LT(own.lo.x, -4.8);  // past the middle of a carbon link
    EXPECT_LT(xOfWidest(mesh(CloudId::AtomP)), -3.0);
    const Box parent = bounds(mesh(CloudId::AtomPParent));
    EXPECT_NEAR(parent.lo.x, -own.hi.x, 1e-6);
    EXPECT_NEAR(parent.hi.x, -own.lo.x, 1e-6);
    EXPECT_GT(xOfWidest(mesh(CloudId::AtomPParent)), 3.0);
    const Box s = bounds(mesh(CloudId::AtomS));
    for (double v : {s.lo.x + s.hi.x, s.lo.y + s.hi.y, s.lo.z + s.hi.z}) EXPECT_NEAR(v, 0.0, 1e-5);
}

// With cross clouds the two atomic clouds of a link, placed and scaled as drawn (own cloud by
// size * 0.41666665 at the atom, parent-side one by the parent's size at -d), overlap along the
// link, and each clears its own atom's sphere.
TEST_F(CloudSet, CrossCloudsOfALinkOverlap) {
    struct Pair {
        const char* name;
        CloudId own;
        double ownSize;
        CloudId parent;
        double parentSize;
        double d;
    };
    const Pair pairs[] = {
        {"C-C", CloudId::AtomP, 2.4, CloudId::AtomPParent, 2.4, 9.6},
        {"H on C", CloudId::AtomS, 1.0, CloudId::AtomPParent, 2.4, 6.0},
        {"C on H", CloudId::AtomP, 2.4, CloudId::AtomS, 1.0, 6.0},
        {"H-H", CloudId::AtomS, 1.0, CloudId::AtomS, 1.0, 2.4},
    };
    constexpr double Scale = 0.41666665;
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        const Box own = bounds(mesh(p.own)), parent = bounds(mesh(p.parent));
        EXPECT_LT(own.lo.x * p.ownSize * Scale, parent.hi.x * p.parentSize * Scale - p.d);
        EXPECT_GT(widest(mesh(p.own), -20, 20) * p.ownSize * Scale, p.ownSize);
    }
}
