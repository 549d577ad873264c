/*
 * Turns SMILES text, molfile text or a molfile on disk into a graph of atoms and bonds, then
 * replaces the scene's molecule with it. The three entry points differ in how they get the graph
 * and report failure, and share build for the rest. Each step returns false with its reason in a
 * problem string, which stops the chain and is what the host is told. For a file, the stream is
 * released before its text is parsed.
 */
#include "io/MoleculeImport.h"

#include <algorithm>
#include <string_view>

#include "io/DoubleLinkSides.h"
#include "io/FileError.h"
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

// The embedded nulls separate label and pattern, so the length must travel with the pointer:
// sizeof less 1 drops just the literal's implicit terminator and keeps the written one.
constexpr char OpenFilter[] = "MDL Molfile(*.mol;*.sdf)\0*.mol;*.sdf\0";

// Trims, kekulises and plans the caller's graph in place; the scene is first handed over at
// replaceWithPlan, after the planning steps that can refuse have passed.
bool build(MoleculeScene* scene, MoleculeGraph& graph, std::string& problem) {
    StructurePlan plan;
    std::string leftOut;
    keepLargestPart(graph, leftOut);
    if (!kekulise(graph, problem) || !planStructure(graph, plan, problem)) return false;
    plan.doubleLinks = planDoubleLinks(graph);
    if (!replaceWithPlan(scene, plan, problem)) return false;
    // Sent after the replacement succeeded, so a refused import never reports a part left out.
    if (!leftOut.empty()) notifyHost(scene, "onImportPartial", "s", leftOut.c_str());
    return true;
}

bool finish(MoleculeScene* scene, bool replaced, const std::string& problem) {
    if (!replaced) reportImportError(scene, problem);
    return replaced;
}

// "onImportError" keeps its words; "onFileError" names the file beside it.
bool refuseFile(MoleculeScene* scene, const char* path, const std::string& problem, const std::string& reason) {
    reportImportError(scene, problem);
    sendFileError(scene, path, reason);
    return false;
}

bool endsRecord(std::string_view line) {
    // Lines are split at '\n', so a CRLF file leaves a '\r' that would defeat the exact "$$$$"
    // comparison.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line == "$$$$" || line.substr(0, 6) == "M  END";
}

// The first record of a molfile or SD file, up to the line that ends it ("M  END", or the
// "$$$$" between records), read a block at a time: the rest of the file is never read.
// Empty when it was read, otherwise why not.
std::string readFirstRecord(istream_res* stream, std::string& text) {
    constexpr int Block = 1 << 16;
    std::string block(Block, '\0');
    std::size_t lineStart = 0;
    const std::string tooLarge = tooLargeWords(MaxMolfileSize, "bytes in its first record");
    for (;;) {
        const int got = stream->read(block.data(), Block);
        if (got <= 0) break;
        // Earlier text holds no unhandled newline, so the search starts at the new block, while
        // lineStart may lie before it: a line from 65530 to a newline at 65540 is still seen
        // whole.
        const std::size_t scanFrom = text.size();
        text.append(block.data(), static_cast<std::size_t>(got));
        for (std::size_t at = text.find('\n', scanFrom); at != std::string::npos; at = text.find('\n', lineStart)) {
            const std::string_view line(text.data() + lineStart, at - lineStart);
            lineStart = at + 1;
            if (endsRecord(line)) {
                text.resize(lineStart);
                return lineStart > MaxMolfileSize ? tooLarge : "";
            }
        }
        // Checked after the scan, so a short record passes even when its block runs beyond the
        // limit.
        if (text.size() > MaxMolfileSize) return tooLarge;
    }
    if (text.empty()) return fileProblemWords(FileProblem::EmptyFile);
    return "";  // a last record without its end line: the reader says what is missing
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
    if (!stream) return refuseFile(scene, path, "the file cannot be opened", unreadableReason(path));
    std::string text;
    const std::string unread = readFirstRecord(stream, text);
    stream->end_read();
    library->close_resource(stream);
    if (!unread.empty()) return refuseFile(scene, path, unread, unread);
    MoleculeGraph graph;
    std::string problem;
    if (!readMolfile(text, graph, problem)) return refuseFile(scene, path, problem, malformedWords(problem));
    if (!build(scene, graph, problem)) return refuseFile(scene, path, problem, problem);
    return true;
}

bool askMolfileOpenPath(std::string& path) {
    return askPath(false, {OpenFilter, sizeof OpenFilter - 1, "Import molecule", "mol"}, path);
}
