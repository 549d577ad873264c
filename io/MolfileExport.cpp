/*
 * Turns a scene's molecule into V2000 molfile text and writes it to a path. exportMolecule first
 * flattens the tree into atom and bond lists, which molfileText prints in fixed-width columns:
 * three header lines, counts, atoms, bonds, charges and the end mark. An atom's place in the list,
 * counted from 1, is its number in the charge lines, so the list must keep its order while the
 * text is made. exportMolfile takes the title from the file name and reports failures to the host.
 */
#include "io/MolfileExport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include "io/ExportedMolecule.h"
#include "io/FileReplace.h"
#include "model/MoleculeScene.h"
#include "model/HostNotifications.h"
#include "model/WarningCodes.h"
#include "model/TreeWalk.h"

namespace {

constexpr int MaxEntries = 999;  // the counts line has three digits
constexpr int ChargesPerLine = 8;

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Gives one piece of at most 127 characters; vsnprintf cuts what is longer. An atom line takes 70
// with its line break while its numbers fit their columns.
std::string formatted(const char* format, ...) {
    char buffer[128];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return buffer;
}

std::string programLine() {
    char date[16] = "0000000000";
    const std::time_t now = std::time(nullptr);
    // gmtime may give null; the ten zeros set above then keep the columns of the line in place.
    if (const std::tm* parts = std::gmtime(&now)) std::strftime(date, sizeof date, "%m%d%y%H%M", parts);
    // User initials (2), program (8), date MMDDYYHHmm (10), dimensions.
    return formatted("  %-8s%s3D", "Orvex", date);
}

// The header's first line: at most 80 characters, no control characters.
std::string titleLine(const std::string& title) {
    std::string text = title.substr(0, 80);
    // A line break left in the title would push the counts off the fourth line, where readers look
    // for them.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return text;
}

}  // namespace

bool molfileText(MoleculeScene* scene, const std::string& title, std::string& text) {
    if (!scene || !scene->root) return false;
    ExportedMolecule builder;
    exportMolecule(scene, builder, true);
    if (builder.atoms.size() > MaxEntries || builder.bonds.size() > MaxEntries) return false;

    std::string out;
    out += titleLine(title) + "\n";
    out += programLine() + "\n";
    out += "\n";
    out += formatted("%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", static_cast<int>(builder.atoms.size()),
                     static_cast<int>(builder.bonds.size()));
    for (const ExportedAtom& a : builder.atoms)
        out += formatted("%10.4f%10.4f%10.4f %-3s 0  0  0  0  0%3d  0  0  0  0  0  0\n", a.x, a.y, a.z, a.symbol,
                         a.valence);
    for (const ExportedBond& b : builder.bonds) out += formatted("%3d%3d%3d  0\n", b.first, b.second, b.order);

    // Charges in property lines, which readers take over the atom block's coded field.
    std::vector<std::pair<int, int>> charges;
    for (std::size_t i = 0; i < builder.atoms.size(); ++i)
        if (builder.atoms[i].charge != 0) charges.push_back({static_cast<int>(i) + 1, builder.atoms[i].charge});
    // Ten charges give two lines, one with eight entries and one with two; without charges no line
    // is written.
    for (std::size_t first = 0; first < charges.size(); first += ChargesPerLine) {
        const std::size_t count = std::min<std::size_t>(ChargesPerLine, charges.size() - first);
        out += formatted("M  CHG%3d", static_cast<int>(count));
        for (std::size_t k = first; k < first + count; ++k)
            out += formatted(" %3d %3d", charges[k].first, charges[k].second);
        out += "\n";
    }
    out += "M  END\n";
    text = std::move(out);
    return true;
}

void exportMolfile(MoleculeScene* scene, const char* path) {
    if (!scene || !path) return;
    if (!scene->root) return reportFileError(scene, path, FileProblem::EmptyMolecule);
    std::string title = path;
    const std::size_t slash = title.rfind('/');
    if (slash != std::string::npos) title.erase(0, slash + 1);
    const std::size_t dot = title.rfind('.');
    // Only the last extension goes, and a leading dot stays: "a.b.mol" gives "a.b", while ".mol"
    // remains ".mol".
    if (dot != std::string::npos && dot > 0) title.erase(dot);

    std::string text;
    if (!molfileText(scene, title, text))
        return reportFileError(scene, path, "too large for a molfile (more than 999 atoms or bonds)");
    FileProblem problem;
    if (!replaceFile(path, text.data(), text.size(), &problem)) reportFileError(scene, path, problem);
}
