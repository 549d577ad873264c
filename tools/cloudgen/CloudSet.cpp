#include "cloudgen/CloudSet.h"

#include <fstream>
#include <system_error>

#include "cloudgen/CloudShape.h"
#include "cloudgen/XMeshWriter.h"

namespace cloudgen {

namespace {

// The link's middle in mesh units: "cloudg2.x" is "cloudg.x" mirrored across it.
constexpr double LinkMiddle = -3.2;

// Link clouds reach past both nuclei; the blunter profile (fullness below 1) keeps them full
// over the link instead of thinning early like an ellipsoid.
CloudShape sigmaFatParent() {
    CloudShape s;
    s.start = -8.2;  // the p or d parent, wide
    s.end = 1.4;     // the s (or d) atom, narrow
    s.startWidth = 2.6;
    s.endWidth = 1.2;
    s.fullness = 0.8;
    return s;
}

CloudShape sigmaEven() {
    CloudShape s;
    s.start = -8.0;
    s.end = 1.6;
    s.startWidth = s.endWidth = 2.3;
    s.fullness = 0.8;
    return s;
}

CloudShape sigmaThin() {
    CloudShape s;
    s.start = -8.4;
    s.end = 2.0;
    s.startWidth = s.endWidth = 1.5;
    s.fullness = 0.8;
    return s;
}

// Narrower than every link cloud and well under 3 across, so the two lobes drawn at +-3 stay
// apart beside the link.
CloudShape piLobe() {
    CloudShape s;
    s.start = -6.4;
    s.end = 0.0;
    s.startWidth = s.endWidth = 1.3;
    return s;
}

// A carbon's sphere has radius 2.4; the cloud stands clear of it.
CloudShape atomS() {
    CloudShape s;
    s.start = -4.5;
    s.end = 4.5;
    s.startWidth = s.endWidth = 4.5;
    s.stacks = 32;
    return s;
}

// A teardrop: its small rounded tip just past the nucleus, its wide end 6 units towards the
// parent, beyond the middle of a carbon link (4.8) so that the two atoms' clouds overlap.
CloudShape atomP() {
    CloudShape s;
    s.start = -6.0;
    s.end = 0.5;
    s.startWidth = 3.2;
    s.endWidth = 0.9;
    s.taper = 1.5;
    return s;
}

}  // namespace

const std::vector<CloudFileNames>& cloudFiles() {
    static const std::vector<CloudFileNames> files = {
        {CloudId::SigmaFatParent, "cloudg.x", nullptr, "cloudg", nullptr},
        {CloudId::SigmaEven, "cloudcc.x", nullptr, "cloudcc", nullptr},
        {CloudId::SigmaThin, "cloudss.x", nullptr, "cloudss", nullptr},
        {CloudId::SigmaFatAtom, "cloudg2.x", nullptr, "cloudg2", nullptr},
        {CloudId::PiLobe, "clouds2/cloudD/cloud.x", "clouds2/cloudD/mesh.cfg", "cloudD",
         "pi lobe, drawn at +-3 beside the link"},
        {CloudId::AtomS, "clouds2/cloudS/cloud.x", "clouds2/cloudS/mesh.cfg", "cloudS",
         "atomic s cloud round the atom"},
        {CloudId::AtomP, "clouds2/cloudP/cloud.x", "clouds2/cloudP/mesh.cfg", "cloudP",
         "atomic p cloud from the atom towards its parent"},
        {CloudId::AtomPParent, "clouds2/cloudP2/cloud.x", "clouds2/cloudP2/mesh.cfg", "cloudP2",
         "atomic p cloud drawn on the parent, towards the atom"},
    };
    return files;
}

CloudMesh buildCloudMesh(CloudId id) {
    switch (id) {
        case CloudId::SigmaFatParent: return buildCloud(sigmaFatParent());
        case CloudId::SigmaEven: return buildCloud(sigmaEven());
        case CloudId::SigmaThin: return buildCloud(sigmaThin());
        case CloudId::SigmaFatAtom: return mirroredInX(buildCloud(sigmaFatParent()), LinkMiddle);
        case CloudId::PiLobe: return buildCloud(piLobe());
        case CloudId::AtomS: return buildCloud(atomS());
        case CloudId::AtomP: return buildCloud(atomP());
        case CloudId::AtomPParent: return mirroredInX(buildCloud(atomP()), 0.0);
    }
    return {};
}

std::vector<GeneratedFile> generateCloudSet() {
    std::vector<GeneratedFile> out;
    for (const CloudFileNames& f : cloudFiles()) {
        out.push_back({f.mesh, writeXMesh(buildCloudMesh(f.id), f.name)});
        if (f.config) {
            const std::string mesh = std::filesystem::path(f.mesh).filename().string();
            out.push_back({f.config, std::string("# ") + f.about + "\nmesh = " + mesh + "\n"});
        }
    }
    return out;
}

bool writeCloudSet(const std::filesystem::path& folder, std::string& error) {
    for (const GeneratedFile& file : generateCloudSet()) {
        const std::filesystem::path path = folder / file.path;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) {
            error = "cannot create " + path.parent_path().string() + ": " + ec.message();
            return false;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.text.data(), static_cast<std::streamsize>(file.text.size()));
        out.close();
        if (!out) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

}  // namespace cloudgen
