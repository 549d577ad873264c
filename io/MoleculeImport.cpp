#include "io/MoleculeImport.h"

#include <algorithm>

#include "io/Kekulisation.h"
#include "io/LargestPart.h"
#include "io/MolfileReader.h"
#include "io/SmilesReader.h"
#include "io/StructureBuilder.h"
#include "io/StructurePlan.h"
#include "io/FileDialogs.h"
#include "model/HostNotifications.h"
#include "vireo/Vireo.h"

namespace {

constexpr char OpenFilter[] = "MDL Molfile(*.mol;*.sdf)\0*.mol;*.sdf\0";

bool build(MoleculeScene* scene, MoleculeGraph& graph, std::string& problem) {
    StructurePlan plan;
    std::string leftOut;
    keepLargestPart(graph, leftOut);
    if (!kekulise(graph, problem) || !planStructure(graph, plan, problem) || !replaceWithPlan(scene, plan, problem))
        return false;
    if (!leftOut.empty()) notifyHost(scene, "onImportPartial", "s", leftOut.c_str());
    return true;
}

bool finish(MoleculeScene* scene, bool replaced, const std::string& problem) {
    if (!replaced) reportImportError(scene, problem);
    return replaced;
}

}  // namespace

bool importSmiles(MoleculeScene* scene, const std::string& smiles) {
    if (!scene) return false;
    MoleculeGraph graph;
    std::string problem;
    const bool replaced = readSmiles(smiles, graph, problem) && build(scene, graph, problem);
    return finish(scene, replaced, problem);
}

bool importMolfileText(MoleculeScene* scene, const std::string& text) {
    if (!scene) return false;
    MoleculeGraph graph;
    std::string problem;
    const bool replaced = readMolfile(text, graph, problem) && build(scene, graph, problem);
    return finish(scene, replaced, problem);
}

bool importMolfile(MoleculeScene* scene, const char* path) {
    if (!scene || !path) return false;
    ireslibrary* library = get_ireslib();
    istream_res* stream = library ? library->open_resource(path) : nullptr;
    if (!stream) return finish(scene, false, "the file cannot be opened");
    const int size = stream->size();
    std::string text;
    bool whole = size > 0 && static_cast<std::size_t>(size) <= MaxMolfileSize;
    if (whole) {
        text.assign(static_cast<std::size_t>(size), '\0');
        int got = 0;
        whole = stream->read_counted(text.data(), size, &got) && got == size;
    }
    stream->end_read();
    library->close_resource(stream);
    if (!whole) return finish(scene, false, size > 0 ? "the file cannot be read whole" : "the file is empty");
    return importMolfileText(scene, text);
}

bool askMolfileOpenPath(std::string& path) {
    return askPath(false, {OpenFilter, sizeof OpenFilter - 1, "Import molecule", "mol"}, path);
}
