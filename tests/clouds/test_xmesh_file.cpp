// The ".x" text mesh reader: layouts it must read, files it must refuse, and inputs it must
// survive.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "cloudgen/CloudShape.h"
#include "cloudgen/XMeshWriter.h"
#include "engine/XMeshFile.h"

using vireo::XMeshFile;

namespace {

using P3 = std::array<float, 3>;

// Each vertex takes six consecutive floats in vertices(), the position first and the normal after
// it, so vertex 2 starts at float 12. The index is not checked; callers assert the vertex count
// first or stay within it.
P3 position(const XMeshFile& f, int i) {
    const float* v = &f.vertices()[static_cast<std::size_t>(i) * 6];
    return {v[0], v[1], v[2]};
}
// The normal begins three floats into the same record: vertex 2's is at floats 15 to 17.
P3 normal(const XMeshFile& f, int i) {
    const float* v = &f.vertices()[static_cast<std::size_t>(i) * 6 + 3];
    return {v[0], v[1], v[2]};
}
P3 sub(P3 a, P3 b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
P3 cross(P3 a, P3 b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(P3 a, P3 b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Uses EXPECT rather than ASSERT, so one call reports every component that is off and the test
// goes on.
void expectNear(P3 got, P3 want, float tolerance = 1e-6f) {
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)], tolerance)
            << "component " << k;
}

// The result is not normalised: it points to the side from which a, b, c run counter-clockwise in
// right-handed axes, and its length is twice the triangle's area. Tests rely on both, the cube
// test on the exact length and the mirror test on the sign.
P3 faceNormal(const XMeshFile& f, int t) {
    const auto& ix = f.indices();
    const P3 a = position(f, ix[static_cast<std::size_t>(t) * 3]),
             b = position(f, ix[static_cast<std::size_t>(t) * 3 + 1]),
             c = position(f, ix[static_cast<std::size_t>(t) * 3 + 2]);
    return cross(sub(b, a), sub(c, a));
}

// A cube whose six quads, wound outward, each take one normal through MeshNormals' own face
// list: every corner of the cube meets three different normals.
const char* const Cube = R"(xof 0303txt 0032
Mesh cube {
 8;
 -1.0;-1.0;-1.0;, 1.0;-1.0;-1.0;, -1.0;1.0;-1.0;, 1.0;1.0;-1.0;,
 -1.0;-1.0;1.0;, 1.0;-1.0;1.0;, -1.0;1.0;1.0;, 1.0;1.0;1.0;;
 6;
 4;1,3,7,5;, 4;0,4,6,2;, 4;2,6,7,3;, 4;0,1,5,4;, 4;4,5,7,6;, 4;0,2,3,1;;
 MeshNormals {
  6;
  1.0;0.0;0.0;, -1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;-1.0;0.0;, 0.0;0.0;1.0;, 0.0;0.0;-1.0;;
  6;
  4;0,0,0,0;, 4;1,1,1,1;, 4;2,2,2,2;, 4;3,3,3,3;, 4;4,4,4,4;, 4;5,5,5,5;;
 }
}
)";

// What exporters put around a mesh: templates, comments, a header, materials with strings
// holding braces, a frame, texture coordinates, references, and loose separators.
const char* const Decorated = R"(xof 0302txt 0064
// a comment { with a brace
# another comment }
template Gadget {
 <01234567-89AB-CDEF-0123-456789ABCDEF>
 DWORD count;
 array FLOAT values[count];
 [...]
}
Header { 1; 0; 1; }
Material red { 1.0;0.0;0.0;1.0;; 20.0; 1.0;1.0;1.0;; 0.0;0.0;0.0;;
  TextureFilename { "tex{ture}.png"; } }
Frame root {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Mesh tri {   // two triangles
    <11111111-2222-3333-4444-555555555555>
    5;
    0.0, 0.0, 0.0,
    1.0; 0.0; 0.0;,
    0.0;1.0;0.0;,
    # a comment inside the list
    2.0;0;0;, +3.0;1e0;-0.0;;
    2;
    3; 0, 1, 2;,
    3; 3, 4, 1;;
    MeshMaterialList { 1; 2; 0, 0;; { red } }
    MeshTextureCoords { 5; 0;0;, 1;0;, 0;1;, 1;1;, 0;0;; }
    VertexDuplicationIndices { 5; 5; 0,1,2,3,4; }
  }
}
)";

// Builds one right triangle in the z = 0 plane, wound so that its face normal is +z. The extra
// text goes inside the Mesh block after the faces, where MeshNormals belongs. No header is added,
// so the result can be put inside a Frame or joined to another mesh.
std::string triangleMesh(const std::string& extra = "",
                         const std::string& positions = "0;0;0;, 1;0;0;, 0;1;0;;") {
    return "Mesh {\n 3; " + positions + "\n 1; 3;0,1,2;;\n" + extra + "}\n";
}

// Goes once at the very start of a text; the pieces that follow it must not carry their own.
std::string header() {
    return "xof 0303txt 0032\n";
}

// Invariants of anything the reader accepts, and of what it leaves after refusing.
void expectWellFormed(const XMeshFile& f, bool ok) {
    // A refused parse has to give a reason and leave no geometry, even when the reader held a
    // valid mesh before or failed halfway through the file.
    if (!ok) {
        ASSERT_FALSE(f.error().empty());
        ASSERT_EQ(f.vertexCount(), 0);
        ASSERT_EQ(f.indexCount(), 0);
        return;
    }
    ASSERT_LE(f.vertexCount(), XMeshFile::MaxVertices);
    // This must hold before the loops below: position() and normal() index the float array by
    // vertex number, and the assertion returns before they could read past its end.
    ASSERT_EQ(f.vertices().size(), static_cast<std::size_t>(f.vertexCount()) * 6);
    ASSERT_EQ(f.indexCount() % 3, 0);
    // Indices count whole vertices, not floats, so the greatest valid one is vertexCount() - 1.
    for (std::uint16_t i : f.indices()) ASSERT_LT(i, f.vertexCount());
    for (float v : f.vertices()) ASSERT_TRUE(std::isfinite(v));
    for (int i = 0; i < f.vertexCount(); ++i) {
        const P3 n = normal(f, i);
        // The squared length is compared, which for a unit normal is also 1. It applies to
        // vertices no face uses as well, so the reader must give those a unit normal too.
        ASSERT_NEAR(dot(n, n), 1.0f, 1e-3f) << "vertex " << i;
    }
}

}  // namespace

// Eight corners with three normals each make 24 vertices, and six quads cut into two triangles
// each make 6 * 2 * 3 = 36 indices.
TEST(XMeshFile, CubeNormalsFollowTheirOwnFaceList) {
    XMeshFile f;
    ASSERT_TRUE(f.parse(Cube)) << f.error();
    // Each corner is split into one vertex per normal it meets.
    ASSERT_EQ(f.vertexCount(), 24);
    ASSERT_EQ(f.indexCount(), 36);
    // Position and normal together form the key, so a pair emitted twice would leave the set
    // smaller than 24 even though the vertex count is right.
    std::set<std::array<float, 6>> distinct;
    for (int i = 0; i < 24; ++i) {
        const P3 p = position(f, i), n = normal(f, i);
        distinct.insert({p[0], p[1], p[2], n[0], n[1], n[2]});
        // The normal is the axis of the face the vertex lies on.
        EXPECT_EQ(std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]), 1.0f);
        // Each face lies at distance 1 from the centre, so a corner's position dotted with its
        // outward normal is 1. A normal from a face the corner does not touch would give -1.
        EXPECT_FLOAT_EQ(dot(p, n), 1.0f) << "vertex " << i;
    }
    EXPECT_EQ(distinct.size(), 24u);
    // The first eight keep their file order; each triangle's corners share its face's normal.
    for (int i = 0; i < 8; ++i)
        expectNear(position(f, i), {i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f});
    // Checks that the split vertices were wired to the right faces, which the vertex list alone
    // cannot show.
    for (int t = 0; t < 12; ++t) {
        const P3 face = faceNormal(f, t);
        for (int k = 0; k < 3; ++k) {
            const P3 n = normal(f, f.indices()[static_cast<std::size_t>(t * 3 + k)]);
            // The cube's edge is 2, so half a quad has area 2 and its cross product has length 4.
            // For corners 1, 3, 7 it is (4, 0, 0), and the dot product with (1, 0, 0) is 4. A
            // flipped triangle would give -4.
            EXPECT_FLOAT_EQ(dot(face, n), 4.0f) << "triangle " << t;
        }
    }
}

// A polygon is cut into triangles that all start at its first corner: (0, k, k + 1) for k from 1.
// Five corners thus give three triangles and nine indices, and the winding of the polygon is kept.
TEST(XMeshFile, PolygonsBecomeFansInOrder) {
    struct Case {
        int corners;
        std::vector<std::uint16_t> indices;
    };
    const Case cases[] = {
        {3, {0, 1, 2}},
        {4, {0, 1, 2, 0, 2, 3}},
        {5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {2, {}},  // fewer than three corners: no triangle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corners);
        std::string text = header() +
                           "Mesh {\n 5; 0;0;0;, 1;0;0;, 1;1;0;, 0.5;1.5;0;, 0;1;0;;\n 1; " +
                           std::to_string(c.corners) + ";";
        // Corners are separated by commas with none after the last, so three corners read
        // "3;0,1,2" before the closing ";;".
        for (int i = 0; i < c.corners; ++i) text.append(i ? "," : "").append(std::to_string(i));
        text += ";;\n}\n";
        XMeshFile f;
        ASSERT_TRUE(f.parse(text)) << f.error();
        // Vertices that no face refers to are kept: the three-corner case leaves vertices 3 and 4
        // unused, and the two-corner case leaves all five.
        EXPECT_EQ(f.vertexCount(), 5);
        EXPECT_EQ(f.indices(), c.indices);
    }
}

TEST(XMeshFile, ReadsPastTemplatesCommentsAndOtherObjects) {
    XMeshFile f;
    ASSERT_TRUE(f.parse(Decorated)) << f.error();
    ASSERT_EQ(f.vertexCount(), 5);
    // The last two positions come from the loosely written numbers: "+3.0;1e0;-0.0" has a plus
    // sign, an exponent and a negative zero and reads as (3, 1, 0). A number taken from a comment
    // or a neighbouring object would shift the list.
    const P3 want[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 1, 0}};
    for (int i = 0; i < 5; ++i) {
        expectNear(position(f, i), want[i]);
        expectNear(normal(f, i), {0, 0, 1});  // no MeshNormals: from the faces
    }
    // The second face is 3, 4, 1, so vertex 1 is shared by both triangles. They have the same
    // normal, which is why it is not split and the count stays at five.
    EXPECT_EQ(f.indices(), (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 1}));
}

// Without MeshNormals each vertex takes the area-weighted mean of its faces' normals, taking
// the side cross(b - a, c - a) points to as the outside.
TEST(XMeshFile, ComputesSmoothNormalsWithoutMeshNormals) {
    const std::string octahedron = header() + R"(Mesh {
 6; 1;0;0;, -1;0;0;, 0;1;0;, 0;-1;0;, 0;0;1;, 0;0;-1;;
 8; 3;0,2,4;, 3;2,1,4;, 3;1,3,4;, 3;3,0,4;, 3;2,0,5;, 3;1,2,5;, 3;3,1,5;, 3;0,3,5;;
}
)";
    XMeshFile f;
    ASSERT_TRUE(f.parse(octahedron)) << f.error();
    ASSERT_EQ(f.vertexCount(), 6);
    // Four equal faces meet at each vertex and their sideways parts cancel. At (1, 0, 0) the cross
    // products are (1, 1, 1), (1, -1, 1), (1, 1, -1) and (1, -1, -1); they add up to (4, 0, 0),
    // which normalises to the position itself.
    for (int i = 0; i < 6; ++i) expectNear(normal(f, i), position(f, i));
}

TEST(XMeshFile, AppliesFrameTransforms) {
    // Nested frames compose inner first: scale by 2, then move by (1, 0, 0).
    const std::string nested =
        header() +
        "Frame a { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; }\n"
        " Frame b { FrameTransformMatrix { 2,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n" +
        triangleMesh(" MeshNormals { 1; 1;1;0;; 1; 3;0,0,0;; }\n") + " }\n}\n";
    XMeshFile f;
    ASSERT_TRUE(f.parse(nested)) << f.error();
    ASSERT_EQ(f.vertexCount(), 3);
    expectNear(position(f, 0), {1, 0, 0});
    // The order shows here: x = 1 is doubled to 2 and then moved to 3. Moving first would give (1
    // + 1) * 2 = 4. The last four numbers of each matrix hold the translation.
    expectNear(position(f, 1), {3, 0, 0});
    expectNear(position(f, 2), {1, 1, 0});
    // Normals go by the inverse transpose: (1, 1, 0) under a stretch of x becomes (0.5, 1, 0).
    const float s = 1.0f / std::sqrt(1.25f);
    for (int i = 0; i < 3; ++i) expectNear(normal(f, i), {0.5f * s, s, 0.0f}, 1e-6f);

    // A mirroring frame keeps the faces facing their normals.
    const std::string mirrored =
        header() + "Frame m { FrameTransformMatrix { -1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n" +
        triangleMesh(" MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }\n") + "}\n";
    // The reader is used again without being reset, so a parse has to replace the earlier mesh; if
    // it appended, vertex 1 would still be at (3, 0, 0).
    ASSERT_TRUE(f.parse(mirrored)) << f.error();
    expectNear(position(f, 1), {-1, 0, 0});
    expectNear(normal(f, 0), {0, 0, 1});
    // Negating x turns the corners into (0, 0, 0), (-1, 0, 0), (0, 1, 0), whose cross product in
    // file order points to -z. The sign is positive only because the reader reverses the winding
    // under a mirroring frame.
    EXPECT_GT(dot(faceNormal(f, 0), normal(f, 0)), 0.0f);
}

TEST(XMeshFile, MergesEveryMesh) {
    XMeshFile f;
    ASSERT_TRUE(f.parse(header() + triangleMesh() + "Frame { " +
                        triangleMesh("", "5;0;0;, 6;0;0;, 5;1;0;;") + "}"))
        << f.error();
    ASSERT_EQ(f.vertexCount(), 6);
    // Each mesh numbers its vertices from 0, so the second one's indices are moved up by the three
    // vertices already read.
    EXPECT_EQ(f.indices(), (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5}));
    expectNear(position(f, 4), {6, 0, 0});
}

TEST(XMeshFile, VertexLimitIsThatOfSixteenBitIndices) {
    // All vertices sit at the origin, so the triangles have no area and no direction to take a
    // normal from; such a mesh is still accepted.
    auto mesh = [](int vertices, const std::string& extra) {
        std::string t = header() + "Mesh {\n" + std::to_string(vertices) + ";\n";
        for (int i = 0; i < vertices; ++i) t += i + 1 < vertices ? "0;0;0;,\n" : "0;0;0;;\n";
        return t + extra + "}\n";
    };
    XMeshFile f;
    EXPECT_TRUE(f.parse(mesh(65535, "1; 3;0,1,65534;;\n"))) << f.error();
    // At exactly the limit the last vertex has index 65534, which the face above uses.
    EXPECT_EQ(f.vertexCount(), 65535);
    EXPECT_EQ(f.indices(), (std::vector<std::uint16_t>{0, 1, 65534}));

    EXPECT_FALSE(f.parse(mesh(65536, "1; 3;0,1,2;;\n")));
    EXPECT_NE(f.error().find("too many vertices"), std::string::npos) << f.error();

    // Splitting vertices by their normals may not pass the limit either.
    EXPECT_FALSE(f.parse(mesh(
        65535,
        "2; 3;0,1,2;, 3;0,1,2;;\nMeshNormals { 2; 1;0;0;, 0;1;0;; 2; 3;0,0,0;, 3;1,1,1;; }\n")));
    // Vertices 0, 1 and 2 each take two different normals, so three more vertices would be needed:
    // 65535 + 3 = 65538. The count in the file is within the limit, so the check must also run
    // while splitting.
    EXPECT_NE(f.error().find("split by their normals"), std::string::npos) << f.error();

    // Nor may several meshes together.
    const std::string half = mesh(40000, "0;\n").substr(header().size());
    EXPECT_FALSE(f.parse(header() + half + half));
    EXPECT_NE(f.error().find("all meshes together"), std::string::npos) << f.error();
}

TEST(XMeshFile, RefusesMalformedFiles) {
    // The message is a fragment searched for in the error text, so the wording around it may
    // change, but a file refused for another reason than the intended one fails the case.
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const std::string normals1 = " MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }\n";
    // Bounds are tried at the first bad value: index 3 with three vertices, normal index 1 with
    // one normal. In the number cases, 1e999 is well formed but larger than a float or a double
    // can hold.
    const Case cases[] = {
        {"empty", "", "no \"xof \" header"},
        {"no header", triangleMesh(), "no \"xof \" header"},
        {"binary", "xof 0303bin 0032\x01\x02\x03", "only the text form"},
        {"unknown format", "xof 0303abc 0032" + triangleMesh(), "unknown format"},
        {"garbage", header() + "hello world }}} 1 2 3", "expected '{'"},
        {"no mesh",
         header() + "template Gadget { <01234567-89AB-CDEF-0123-456789ABCDEF> DWORD n; }\n",
         "no Mesh"},
        {"stray brace", header() + triangleMesh() + "}", "unexpected '}'"},
        {"vertex index out of range", header() + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }",
         "vertex index 3 out of range"},
        {"normal index out of range",
         header() + triangleMesh(" MeshNormals { 1; 0;0;1;; 1; 3;0,1,0;; }\n"),
         "normal index 1 out of range"},
        {"word for a number", header() + triangleMesh("", "0;0;0;, 1;abc;0;, 0;1;0;;"),
         "not a number: 'abc'"},
        {"nan", header() + triangleMesh("", "0;0;0;, 1;nan;0;, 0;1;0;;"), "not a number"},
        {"overflow", header() + triangleMesh("", "0;0;0;, 1;1e999;0;, 0;1;0;;"), "not a number"},
        {"indeterminate", header() + triangleMesh("", "0;0;0;, 1;1.#QNAN0;0;, 0;1;0;;"),
         "not a number"},
        {"negative count", header() + "Mesh { -3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }",
         "expected the vertex count"},
        {"fraction for a count", header() + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1.5; 3;0,1,2;; }",
         "expected the face count"},
        {"too few vertices listed", header() + "Mesh { 4; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }",
         "truncated data"},
        {"more vertices than counted",
         header() + "Mesh { 2; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }", "do not match"},
        {"normal faces miscounted",
         header() + triangleMesh(" MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; }\n"),
         "MeshNormals lists 2 faces"},
        {"normal face corners",
         header() + triangleMesh(" MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; }\n"), "has 4 corners"},
        {"unterminated string", header() + triangleMesh() + "Material { \"abc }",
         "unterminated string"},
        {"unterminated GUID", header() + "template T { <0123", "unterminated GUID"},
        {"unclosed object", header() + "Header { 1; 0; 1;\n" + triangleMesh(),
         "file ends inside a block"},
        {"deep frames",
         header() + std::string(200, ' ') +
             [] {
                 // These frames are never closed, yet the message must be about depth and not
                 // about the file ending inside a block. The reader therefore has to check the
                 // depth as each brace opens.
                 std::string s;
                 for (int i = 0; i < 40; ++i) s += "Frame { ";
                 return s;
             }(),
         "nested too deeply"},
        {"singular frame",
         header() + "Frame { FrameTransformMatrix { 0,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } " +
             triangleMesh(normals1) + "}",
         "singular"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XMeshFile f;
        ASSERT_TRUE(f.parse(header() + triangleMesh()));  // leaves nothing behind once refused
        EXPECT_FALSE(f.parse(c.text));
        EXPECT_NE(f.error().find(c.message), std::string::npos) << f.error();
        expectWellFormed(f, false);
    }
}

// Cut anywhere before its last brace, a file is refused.
TEST(XMeshFile, RefusesEveryTruncation) {
    const std::string text = Cube;
    const std::size_t last = text.rfind('}');
    XMeshFile f;
    // Runs from the empty text, n = 0, to the text that lacks only its last brace, n = last. The
    // same reader takes every cut, so no failure may affect the next parse.
    for (std::size_t n = 0; n <= last; ++n) {
        ASSERT_FALSE(f.parse(text.substr(0, n))) << "cut at " << n;
        ASSERT_FALSE(f.error().empty());
    }
    // The counterpart that keeps the loop honest: with the last brace back and only the final
    // newline gone, the file is accepted.
    EXPECT_TRUE(f.parse(text.substr(0, last + 1))) << f.error();
}

TEST(XMeshFile, LoadsFilesAndNamesTheFileItRefuses) {
    TempFolder tmp;
    XMeshFile f;
    EXPECT_TRUE(f.load(tmp.write("cube.x", Cube))) << f.error();
    EXPECT_EQ(f.vertexCount(), 24);

    // The first 100 characters end inside the vertex list, so the file opens and reads well and it
    // is the parser that fails.
    const std::string broken = tmp.write("broken.x", std::string(Cube).substr(0, 100));
    EXPECT_FALSE(f.load(broken));
    // Searching backwards from position 0 can match only at the start, so this means "begins with"
    // the path and a line number.
    EXPECT_EQ(f.error().rfind(broken + ": line ", 0), 0u) << f.error();
    expectWellFormed(f, false);

    const std::string missing = (tmp.path() / "missing.x").string();
    EXPECT_FALSE(f.load(missing));
    EXPECT_NE(f.error().find(missing), std::string::npos);
    EXPECT_FALSE(f.load(tmp.path().string()));  // a folder
    expectWellFormed(f, false);
}

// Random edits of valid files never crash the reader, and whatever it accepts is well formed.
TEST(XMeshFile, SurvivesRandomMutations) {
    // A small cloud written by the project's own writer is the third seed, so the mutations also
    // start from the layout that writer produces.
    cloudgen::CloudShape small;
    small.start = -2.0;
    small.end = 1.0;
    small.slices = 5;
    small.stacks = 4;
    const std::string seeds[] = {Cube, Decorated,
                                 cloudgen::writeXMesh(cloudgen::buildCloud(small), "small")};
    // Besides the structural characters, the numbers sit near limits: 65535 is the vertex limit,
    // 4294967295 the largest unsigned 32-bit value, 99999999999 is beyond it, and 1e38 fits a
    // float while its square does not. The null character needs the (1, '\0') form, since a
    // literal "\0" would convert to an empty string.
    const std::string pieces[] = {
        "{",          "}",           ";",    ",",      "\"",
        "<",          ">",           "//",   "#",      "-",
        ".",          "e",           "0",    "9",      "65535",
        "4294967295", "99999999999", "1e38", "Mesh {", "MeshNormals {",
        "Frame {",    "template",    "\n",   " ",      std::string(1, '\0'),
        "\xff"};
    // The fixed seed makes every run produce the same texts, so the iteration number reported on
    // failure is enough to find the input again. Adding or reordering rng() calls changes all the
    // inputs after that point.
    std::mt19937 rng(20240611u);
    int accepted = 0, refused = 0;
    for (int iteration = 0; iteration < 4000; ++iteration) {
        std::string text = seeds[static_cast<std::size_t>(iteration) % std::size(seeds)];
        const int edits = 1 + static_cast<int>(rng() % 4);
        // An erase or a cut can empty the text, and the modulo by its size below would then divide
        // by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = rng() % text.size();
            const std::size_t span = 1 + rng() % 8;
            // The position is always inside the text, and erase and substr stop at its end, so a
            // span may reach past it. The edits overwrite a byte, delete up to 8, insert a piece,
            // repeat up to 64 characters in place, or cut the rest off.
            switch (rng() % 5) {
                case 0: text[at] = static_cast<char>(rng() % 256); break;
                case 1: text.erase(at, span); break;
                case 2: text.insert(at, pieces[rng() % std::size(pieces)]); break;
                case 3: text.insert(at, text.substr(at, span * 8)); break;
                default: text.resize(at); break;
            }
        }
        XMeshFile f;
        const bool ok = f.parse(text);
        (ok ? accepted : refused) += 1;
        expectWellFormed(f, ok);
        // A failed ASSERT in expectWellFormed returns from that helper only, so the loop has to
        // ask for the failure and stop by itself.
        if (HasFatalFailure()) {
            ADD_FAILURE() << "iteration " << iteration;
            return;
        }
    }
    // Both outcomes are exercised, or the loop tests nothing.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(refused, 100);
}
