/*
 * Writes a mesh as DirectX .x text: the header, positions and faces, then a nested block with the
 * normals and their own face list.
 */
#include "cloudgen/XMeshWriter.h"

#include <cstdio>
#include <cstring>

namespace cloudgen {

namespace {

void appendNumber(std::string& out, double v) {
    char buf[48];
    // Six fixed decimals, never an exponent; text beyond 47 characters would be cut off.
    std::snprintf(buf, sizeof buf, "%.6f", v);
    // A tiny negative value would print as "-0.000000"; keep zero unsigned.
    if (std::strcmp(buf, "-0.000000") == 0) std::strcpy(buf, "0.000000");
    out += buf;
}

void appendVectors(std::string& out, const std::vector<Vec3>& vs) {
    out += ' ' + std::to_string(vs.size()) + ";\n";
    for (std::size_t i = 0; i < vs.size(); ++i) {
        out += ' ';
        appendNumber(out, vs[i].x);
        out += ';';
        appendNumber(out, vs[i].y);
        out += ';';
        appendNumber(out, vs[i].z);
        // Entries are separated by ";," and the last one closes the list with ";;".
        out += i + 1 < vs.size() ? ";,\n" : ";;\n";
    }
}

void appendFaces(std::string& out, const CloudMesh& mesh) {
    const auto& tris = mesh.triangles;
    out += ' ' + std::to_string(tris.size()) + ";\n";
    for (std::size_t i = 0; i < tris.size(); ++i) {
        // The leading 3 is the corner count, so triangle {0, 2, 1} becomes "3;0,2,1".
        out += " 3;" + std::to_string(tris[i][0]) + ',' + std::to_string(tris[i][1]) + ',' +
               std::to_string(tris[i][2]);
        out += i + 1 < tris.size() ? ";,\n" : ";;\n";
    }
}

}  // namespace

std::string writeXMesh(const CloudMesh& mesh, std::string_view name) {
    std::string out = "xof 0303txt 0032\n// Electron cloud, written by orvex-cloudgen.\n\nMesh ";
    out += name;
    out += " {\n";
    appendVectors(out, mesh.positions);
    appendFaces(out, mesh);
    out += "\n MeshNormals {\n";
    appendVectors(out, mesh.normals);
    // The same indices serve again because normals run parallel to positions, one for each.
    appendFaces(out, mesh);
    out += " }\n}\n";
    return out;
}

}  // namespace cloudgen
