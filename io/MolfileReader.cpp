/*
 * Reads molfile text, V2000 or V3000, into a MoleculeGraph, or refuses it with the first problem
 * in words. readMolfile checks the raw text, cuts it into lines and hands them to a Reader, which
 * picks the format from the counts line. Both formats append atoms and bonds to the graph, share
 * the same bond checks and end in finish, which works out the hydrogens. That step needs the final
 * charges and the full bond list, so it comes last. A refusal at any stage leaves the caller an
 * empty graph.
 */
#include "io/MolfileReader.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "io/MoleculeLimits.h"

namespace {

constexpr int MaxEntries = 999;

// Splits at line feeds and drops a carriage return before them, so files with either line ending
// read alike. A last line without a line feed still counts.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
            if (lines.back() == "$$$$") break;  // the first record of an SD file
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A whole number in a fixed column field: blanks around, digits with an optional sign.
bool fieldNumber(const std::string& line, std::size_t at, std::size_t width, int& value, bool emptyIsZero = false) {
    const std::string field = at < line.size() ? trimmed(line.substr(at, width)) : "";
    if (field.empty()) {
        value = 0;
        return emptyIsZero;
    }
    std::size_t i = field[0] == '-' || field[0] == '+' ? 1 : 0;
    if (i == field.size()) return false;
    long v = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') return false;
        v = v * 10 + (field[i] - '0');
        // Checked after each digit, so a long run of digits stops here before v can overflow.
        if (v > 1000000) return false;
    }
    value = static_cast<int>(field[0] == '-' ? -v : v);
    return true;
}

// One capital and up to two small letters: "Cl" passes, "CL" and "R#" do not. This tests the form
// only, not whether such an element exists.
bool validSymbol(const std::string& s) {
    if (s.empty() || s.size() > 3 || s[0] < 'A' || s[0] > 'Z') return false;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i] < 'a' || s[i] > 'z') return false;
    return true;
}

// One pass over one file. Lines, graph and problem belong to the caller and must outlive the
// Reader. valences_ runs parallel to graph_.atoms: whoever appends an atom must append its valence
// too, or finish pairs the wrong ones.
class Reader {
public:
    Reader(const std::vector<std::string>& lines, MoleculeGraph& graph, std::string& problem)
        : lines_(lines), graph_(graph), problem_(problem) {}

    bool run() {
        // Three header lines come before the counts, which therefore sit at index 3 in both
        // formats.
        if (lines_.size() < 4) return fail("the molfile ends before its counts line");
        const std::string& counts = lines_[3];
        if (counts.find("V3000") != std::string::npos) return v3000();
        return v2000(counts);
    }

    // Gives false so that a caller can store the words and leave in one return statement.
    bool fail(const std::string& words) {
        problem_ = words;
        return false;
    }

private:
    // Takes an index into lines_ and reports it counted from 1, as a text editor shows it.
    bool failLine(std::size_t line, const std::string& words) {
        return fail("molfile line " + std::to_string(line + 1) + ": " + words);
    }

    bool v2000(const std::string& counts) {
        int atoms = 0, bonds = 0;
        // A blank bond count passes as 0, for a molecule of unbonded atoms; a blank atom count is
        // refused.
        if (!fieldNumber(counts, 0, 3, atoms) || !fieldNumber(counts, 3, 3, bonds, true))
            return failLine(3, "the counts line has no atom and bond counts");
        if (atoms <= 0 || bonds < 0 || atoms > MaxEntries || bonds > MaxEntries)
            return failLine(3, "the counts line gives " + std::to_string(atoms) + " atoms and " + std::to_string(bonds) +
                                   " bonds");
        if (static_cast<std::size_t>(atoms) > MaxLoadedAtoms)
            return fail("the molfile has " + std::to_string(atoms) + " atoms; at most " + std::to_string(MaxLoadedAtoms) +
                        " can be built");
        // The blocks are found by counting alone. With 3 atoms and 2 bonds, atoms are at indices 4
        // to 6, bonds at 7 and 8, and properties start at 9.
        const std::size_t firstAtom = 4, firstBond = firstAtom + atoms, firstProperty = firstBond + bonds;
        if (lines_.size() < firstProperty) return fail("the molfile ends inside its atom or bond block");
        for (std::size_t i = firstAtom; i < firstBond; ++i) {
            const std::string& line = lines_[i];
            // Three coordinates of ten columns, one blank and a symbol of three make 34. Later
            // columns may be absent and then count as empty.
            if (line.size() < 34) return failLine(i, "the atom line is too short");
            // coordinate would quietly turn an unreadable field into a number such as 0, so each
            // field is tested first.
            for (std::size_t at : {0u, 10u, 20u})
                if (!number(line.substr(at, 10))) return failLine(i, "the atom line has no coordinates");
            GraphAtom atom;
            atom.x = coordinate(line.substr(0, 10));
            atom.y = coordinate(line.substr(10, 10));
            atom.z = coordinate(line.substr(20, 10));
            atom.symbol = trimmed(line.substr(31, 3));
            if (!validSymbol(atom.symbol)) return failLine(i, "'" + atom.symbol + "' is not an element symbol");
            int code = 0;
            if (line.size() > 36 && !fieldNumber(line, 36, 3, code, true)) return failLine(i, "the charge column is not a number");
            if (code == 4) return failLine(i, "radicals cannot be built");
            // The column holds a code, not the charge: 1 is +3, 3 is +1, 5 is -1 and 7 is -3. Zero
            // and codes outside 1 to 7 give no charge.
            atom.charge = code >= 1 && code <= 7 && code != 4 ? 4 - code : 0;
            int valence = 0;
            if (line.size() > 48 && !fieldNumber(line, 48, 3, valence, true)) return failLine(i, "the valence column is not a number");
            if (valence < 0 || valence > 15) return failLine(i, "the valence column is out of range");
            // The file writes 15 for a valence of zero and 0 for none given. These become 0 and
            // -1, so that finish can tell them apart by sign.
            valences_.push_back(valence == 15 ? 0 : valence == 0 ? -1 : valence);
            graph_.atoms.push_back(atom);
        }
        for (std::size_t i = firstBond; i < firstProperty; ++i) {
            const std::string& line = lines_[i];
            int a = 0, b = 0, type = 0;
            if (!fieldNumber(line, 0, 3, a) || !fieldNumber(line, 3, 3, b) || !fieldNumber(line, 6, 3, type))
                return failLine(i, "the bond line has no atoms and type");
            if (!bond(a, b, type, i)) return false;
            int stereo = 0;
            // Stereo 3 on a double bond means cis or trans is left open. bonds.back() is the bond
            // just added, which holds only because a failed bond has already returned. An
            // unreadable stereo field is ignored.
            graph_.bonds.back().eitherSide = type == 2 && fieldNumber(line, 9, 3, stereo, true) && stereo == 3;
        }
        bool ended = false, chargesSeen = false;
        // Property lines other than END, CHG and RAD are passed over, and nothing after the end
        // line is read.
        for (std::size_t i = firstProperty; i < lines_.size() && !ended; ++i) {
            const std::string& line = lines_[i];
            if (line.rfind("M  END", 0) == 0) {
                ended = true;
            } else if (line.rfind("M  CHG", 0) == 0) {
                // The first charge line replaces every charge of the atom block.
                if (!chargesSeen)
                    for (GraphAtom& atom : graph_.atoms) atom.charge = 0;
                // Later charge lines must add to the first. Clearing again would lose the first
                // eight when ten charges are spread over two lines.
                chargesSeen = true;
                int entries = 0;
                if (!fieldNumber(line, 6, 3, entries) || entries < 1 || entries > 8)
                    return failLine(i, "the charge line has no count of entries");
                // Each entry is eight columns wide, four for the atom and four for the charge: the
                // first starts at 9 and 13, the second at 17 and 21.
                for (int k = 0; k < entries; ++k) {
                    int atom = 0, value = 0;
                    if (!fieldNumber(line, 9 + 8 * k, 4, atom) || !fieldNumber(line, 13 + 8 * k, 4, value))
                        return failLine(i, "the charge line ends early");
                    if (atom < 1 || atom > static_cast<int>(graph_.atoms.size()))
                        return failLine(i, "a charge names atom " + std::to_string(atom));
                    if (value < -15 || value > 15) return failLine(i, "a charge is out of range");
                    graph_.atoms[atom - 1].charge = value;
                }
            } else if (line.rfind("M  RAD", 0) == 0) {
                return failLine(i, "radicals cannot be built");
            }
        }
        // Without the end line the file may have been cut off before some of its charges.
        if (!ended) return fail("the molfile has no \"M  END\" line");
        return finish();
    }

    // V3000: one logical line per entry; a line ending in '-' goes on in the next.
    bool v3000() {
        std::vector<std::pair<std::size_t, std::string>> entries;
        std::string pending;
        std::size_t pendingLine = 0;
        for (std::size_t i = 4; i < lines_.size(); ++i) {
            const std::string& line = lines_[i];
            // Other "M  " lines are skipped, but a line of any other kind refuses the file.
            if (line.rfind("M  END", 0) == 0 && pending.empty()) break;
            if (line.rfind("M  V30 ", 0) != 0) {
                if (line.rfind("M  ", 0) == 0) continue;
                return failLine(i, "a V3000 line must start with \"M  V30\"");
            }
            // Keeps the line where the entry began, so that a problem in a continued entry is
            // reported there.
            if (pending.empty()) pendingLine = i;
            std::string body = line.substr(7);
            if (!body.empty() && body.back() == '-') {
                // Only the hyphen goes; a blank before it stays and parts the words. "1 C 0 0 -"
                // followed by "0 0" becomes "1 C 0 0 0 0".
                body.pop_back();
                pending += body;
                continue;
            }
            entries.push_back({pendingLine, pending + body});
            pending.clear();
        }
        // Atom and bond blocks lie inside the CTAB block, so their END returns to Ctab. Entries in
        // blocks of other names fall through every branch below and are ignored.
        enum class Block { None, Ctab, Atom, Bond, Other } block = Block::None;
        // The done flags are set by END, not BEGIN, so a block that was cut off does not pass as
        // complete.
        bool counted = false, atomsDone = false, bondsDone = false;
        int atoms = 0, bonds = 0;
        std::map<int, int> numbers;  // the file's atom numbers to ours
        for (const auto& [lineNumber, entry] : entries) {
            std::istringstream in(entry);
            std::string word;
            in >> word;
            if (word == "BEGIN" || word == "END") {
                std::string what;
                in >> what;
                const bool begin = word == "BEGIN";
                if (what == "CTAB") block = begin ? Block::Ctab : Block::None;
                else if (what == "ATOM") {
                    block = begin ? Block::Atom : Block::Ctab;
                    if (!begin) atomsDone = true;
                } else if (what == "BOND") {
                    block = begin ? Block::Bond : Block::Ctab;
                    if (!begin) bondsDone = true;
                } else {
                    block = begin ? Block::Other : Block::Ctab;
                }
                continue;
            }
            if (block == Block::Ctab && word == "COUNTS") {
                if (!(in >> atoms >> bonds) || atoms <= 0 || bonds < 0 || atoms > 100000 || bonds > 100000)
                    return failLine(lineNumber, "the counts entry has no atom and bond counts");
                if (static_cast<std::size_t>(atoms) > MaxLoadedAtoms)
                    return fail("the molfile has " + std::to_string(atoms) + " atoms; at most " +
                                std::to_string(MaxLoadedAtoms) + " can be built");
                // No atom of the table takes more than six links.
                if (static_cast<std::size_t>(bonds) > 3 * MaxLoadedAtoms)
                    return failLine(lineNumber, "the counts entry gives " + std::to_string(bonds) + " bonds");
                counted = true;
            } else if (block == Block::Atom) {
                if (!counted) return failLine(lineNumber, "an atom comes before the counts");
                int index = 0;
                std::string symbol, x, y, z;
                if (!(std::istringstream(word) >> index) || !(in >> symbol >> x >> y >> z) || !number(x) || !number(y) || !number(z))
                    return failLine(lineNumber, "the atom entry is incomplete");
                if (!validSymbol(symbol)) return failLine(lineNumber, "'" + symbol + "' is not an element symbol");
                if (numbers.count(index)) return failLine(lineNumber, "atom " + std::to_string(index) + " is given twice");
                // Holds the graph to the counted size, which was checked against the loader's
                // bound above.
                if (graph_.atoms.size() >= static_cast<std::size_t>(atoms)) return failLine(lineNumber, "more atoms than counted");
                GraphAtom atom;
                atom.symbol = symbol;
                atom.x = coordinate(x);
                atom.y = coordinate(y);
                atom.z = coordinate(z);
                int valence = -1;
                // Optional fields may come in any order. The atom mapping number after the
                // coordinates and keywords not tested here pass through unused.
                for (std::string field; in >> field;) {
                    if (field.rfind("CHG=", 0) == 0) {
                        int value = 0;
                        // The number starts after the four characters of "CHG=". The width reaches
                        // past the end, which substr cuts back, and an empty value is refused.
                        if (!fieldNumber(field, 4, field.size(), value) || value < -15 || value > 15)
                            return failLine(lineNumber, "the charge is not a number");
                        atom.charge = value;
                    } else if (field.rfind("VAL=", 0) == 0) {
                        int written = 0;
                        if (!fieldNumber(field, 4, field.size(), written) || written < -1 || written > 14)
                            return failLine(lineNumber, "the valence is not a number");
                        // -1 is no bond at all, 0 no valence written.
                        valence = written == -1 ? 0 : written == 0 ? -1 : written;
                    } else if (field.rfind("RAD=", 0) == 0 && field != "RAD=0") {
                        return failLine(lineNumber, "radicals cannot be built");
                    }
                }
                // Must precede the push: the size before it is the index the new atom gets. File
                // numbers 10 and 20 thus become 0 and 1.
                numbers[index] = static_cast<int>(graph_.atoms.size());
                valences_.push_back(valence);
                graph_.atoms.push_back(atom);
            } else if (block == Block::Bond) {
                int index = 0, type = 0, a = 0, b = 0;
                if (!(std::istringstream(word) >> index) || !(in >> type >> a >> b))
                    return failLine(lineNumber, "the bond entry is incomplete");
                // Tested before the lookups below, because operator[] on the map would insert an
                // unknown number as index 0 and bond the wrong atom.
                if (!numbers.count(a) || !numbers.count(b))
                    return failLine(lineNumber, "a bond names an atom that is not there");
                // bond expects numbers counted from 1, as V2000 writes them, hence the added 1.
                if (!bond(numbers[a] + 1, numbers[b] + 1, type, lineNumber)) return false;
                for (std::string field; in >> field;)
                    if (field == "CFG=2" && type == 2) graph_.bonds.back().eitherSide = true;
            }
        }
        if (!counted || !atomsDone) return fail("the molfile has no complete V3000 atom block");
        // A file that counts no bonds may leave the bond block out.
        if (bonds > 0 && !bondsDone) return fail("the molfile has no complete V3000 bond block");
        if (graph_.atoms.size() != static_cast<std::size_t>(atoms) || graph_.bonds.size() != static_cast<std::size_t>(bonds))
            return fail("the molfile's counts differ from its atoms and bonds");
        return finish();
    }

    static double coordinate(const std::string& field) { return std::strtod(trimmed(field).c_str(), nullptr); }

    // The whole trimmed field must be used up by strtod, so "1.5x" and a blank field are refused.
    static bool number(const std::string& field) {
        const std::string text = trimmed(field);
        if (text.empty()) return false;
        char* end = nullptr;
        std::strtod(text.c_str(), &end);
        return end && *end == '\0';
    }

    // Takes atom numbers counted from 1 and stores them from 0. On success the new bond is the
    // last in the graph, which both callers rely on to set eitherSide.
    bool bond(int a, int b, int type, std::size_t line) {
        const int count = static_cast<int>(graph_.atoms.size());
        if (a < 1 || b < 1 || a > count || b > count) return failLine(line, "a bond names an atom that is not there");
        if (a == b) return failLine(line, "a bond joins an atom to itself");
        if (type < 1 || type > 4) return failLine(line, "bond type " + std::to_string(type) + " cannot be built");
        // A pair counts as the same bond in either direction, so 1-2 followed by 2-1 is refused.
        for (const GraphBond& old : graph_.bonds)
            if ((old.a == a - 1 && old.b == b - 1) || (old.a == b - 1 && old.b == a - 1))
                return failLine(line, "atoms " + std::to_string(a) + " and " + std::to_string(b) + " are bonded twice");
        GraphBond bond;
        bond.a = a - 1;
        bond.b = b - 1;
        // An aromatic bond is kept as a single bond with a mark, since the file does not say where
        // the double bonds lie.
        bond.order = type == 4 ? 1 : type;
        bond.aromatic = type == 4;
        graph_.bonds.push_back(bond);
        return true;
    }

    // Unwritten hydrogens by the usual valences; an atom on an aromatic bond counts one
    // unit more for its share of the double bonds.
    bool finish() {
        for (std::size_t i = 0; i < graph_.atoms.size(); ++i) {
            GraphAtom& atom = graph_.atoms[i];
            // All atoms at the origin is a file written without a drawing.
            if (atom.x != 0 || atom.y != 0 || atom.z != 0) graph_.placed = true;
            // The mark must be set before the hydrogens are worked out below, as both ways of
            // counting them use it.
            for (const GraphBond& bond : graph_.bonds)
                if (bond.aromatic && (bond.a == static_cast<int>(i) || bond.b == static_cast<int>(i))) atom.aromatic = true;
            const int units = bondUnits(graph_, static_cast<int>(i));
            // A written valence says how many hydrogens make it up; on aromatic bonds one unit
            // of it goes to a ring double bond (pyridinium), which a carbanion written on
            // aromatic bonds does not take: such files should be written Kekulised.
            if (valences_[i] >= 0) {
                // A written valence of 4 on an aromatic atom with 2 bond units leaves 4 - 2 - 1 =
                // 1 hydrogen. The floor of 0 covers atoms with more bonds than the valence
                // written, such as a written zero.
                atom.hydrogens = std::max(0, valences_[i] - units - (atom.aromatic ? 1 : 0));
            } else {
                atom.hydrogens = impliedHydrogens(atom.symbol, atom.charge, units, atom.aromatic);
            }
        }
        return true;
    }

    const std::vector<std::string>& lines_;
    MoleculeGraph& graph_;
    std::string& problem_;
    std::vector<int> valences_;  // per atom: the written valence, -1 when none is written
};

}  // namespace

// Clears the graph first, so what it held before is lost even when the text is refused. The
// problem is set only on failure.
bool readMolfile(const std::string& text, MoleculeGraph& graph, std::string& problem) {
    graph = MoleculeGraph{};
    if (text.size() > MaxMolfileSize) {
        problem = "the molfile is larger than " + std::to_string(MaxMolfileSize) + " bytes";
        return false;
    }
    // Text formats hold no zero byte, so one is taken as the sign of another kind of file before
    // any line is parsed.
    if (text.find('\0') != std::string::npos) {
        problem = "the file holds binary data, not a molfile";
        return false;
    }
    const std::vector<std::string> lines = linesOf(text);
    Reader reader(lines, graph, problem);
    if (reader.run()) return true;
    // The Reader fills the graph as it goes; this drops the atoms and bonds added before the
    // problem was met.
    graph = MoleculeGraph{};
    return false;
}
