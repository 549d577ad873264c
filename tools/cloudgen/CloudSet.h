// The nine cloud meshes the molecule scene loads, and the files that carry them.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "cloudgen/CloudMesh.h"

namespace cloudgen {

// Every cloud lies along the local x axis of the atom that owns it: the atom at x = 0, its parent
// along -x. The link clouds span the parent at -6.4 to the atom at 0; the drawing stretches x by
// link length * 0.15625 so that -6.4 lands on the parent. The atomic clouds are sized for a
// carbon, which the drawing scales by 1.
enum class CloudId {
    SigmaFatParent,  // "cloudg.x": s-p, s-d, d-p (atom's block first): the parent's end is fatter
    SigmaEven,       // "cloudcc.x": p-p, d-d
    SigmaThin,       // "cloudss.x": s-s
    SigmaFatAtom,    // "cloudg2.x": p-s, p-d, d-s, the mirror of "cloudg.x"
    PiLobe,          // "clouds2/cloudD/": drawn at +-3 beside the link
    AtomS,           // "clouds2/cloudS/": round the atom
    AtomP,           // "clouds2/cloudP/": from the atom towards its parent (-x)
    AtomPParent,     // "clouds2/cloudP2/": drawn on the parent, towards the atom (+x)
};

struct CloudFileNames {
    CloudId id;
    const char* mesh;    // ".x" file, relative to the cloud folder
    const char* config;  // ".cfg" naming the mesh, or null when the scene reads the ".x" itself
    const char* name;    // the Mesh object's name
    const char* about;   // the configuration's comment line
};

const std::vector<CloudFileNames>& cloudFiles();

CloudMesh buildCloudMesh(CloudId id);

struct GeneratedFile {
    std::string path;  // relative to the cloud folder
    std::string text;
};

// All files of the set in a fixed order: each mesh, then its configuration if it has one.
std::vector<GeneratedFile> generateCloudSet();

// Writes the set under `folder`, creating the sub-folders; false with a message on failure.
bool writeCloudSet(const std::filesystem::path& folder, std::string& error);

}  // namespace cloudgen
