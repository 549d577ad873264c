/*
 * Turns a SMILES text into atoms and bonds in one pass from left to right, then fills in the
 * unwritten hydrogens. readSmiles checks the length, cuts off blanks and title, and runs a
 * SmilesParser on what is left. The parser remembers the atom the next one will be bonded to and a
 * pending bond: a bond symbol sets the pending bond, and the next atom or ring digit uses it up
 * and clears it. Branches stack the atom to return to, while ring digits wait in a map for their
 * second occurrence. Any fault ends the pass with a message, and the caller gets an empty graph.
 */
#include "io/SmilesReader.h"

#include <map>
#include <vector>

#include "io/MoleculeLimits.h"

namespace {

// Atom indices start at 0, so -1 is free to mean that the next atom has nothing to bond to, as at
// the start of the text and after a dot.
constexpr int NoAtom = -1;

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The same mark as seen from the other end of the bond; 0, for no mark, stays 0.
char flipped(char mark) { return mark == '/' ? '\\' : mark == '\\' ? '/' : mark; }

// What the first occurrence of a ring digit leaves for the second: the atom it stood at and the
// bond written in front of it.
struct OpenRing {
    int atom;
    int order;  // 0 when not written
    bool aromatic;
    char mark;  // '/' or '\\' written at the opening digit, else 0
};

// Good for one run: the position, the pending bond and the tables are not reset. Text, graph and
// problem are held by reference and must outlive the parser.
class SmilesParser {
public:
    SmilesParser(const std::string& text, MoleculeGraph& graph, std::string& problem)
        : s_(text), graph_(graph), problem_(problem) {}

    bool run() {
        if (s_.empty()) return fail("the SMILES text is empty");
        while (at_ < s_.size()) {
            const char c = s_[at_];
            if (c == '(') {
                if (previous_ == NoAtom) return failAt("a branch opens before any atom");
                if (pendingOrder_ != 0) return failAt("a bond stands before a branch");
                // The atom is kept so that the text after the matching ')' continues from it: in
                // "CC(O)N" the N is bonded to atom 1, not to the O.
                branches_.push_back(previous_);
                ++at_;
            } else if (c == ')') {
                if (branches_.empty()) return failAt("a branch closes that was not opened");
                if (pendingOrder_ != 0) return failAt("a bond ends a branch");
                previous_ = branches_.back();
                branches_.pop_back();
                ++at_;
            } else if (c == '.') {
                // Parts of their own (a salt, a hydrate); the importer keeps the largest.
                if (previous_ == NoAtom) return failAt("a dot stands before any atom");
                if (pendingOrder_ != 0) return failAt("a bond stands before a dot");
                if (!branches_.empty()) return failAt("a dot stands inside a branch");
                // The next atom starts without a bond. Ring digits still open are kept across the
                // dot, so "C1.C1" does bond its two atoms.
                previous_ = NoAtom;
                ++at_;
            } else if (c == '-' || c == '=' || c == '#' || c == ':' || c == '/' || c == '\\' || c == '$') {
                if (!bondSymbol(c)) return false;
            } else if (isDigit(c) || c == '%') {
                if (!ringClosure()) return false;
            } else if (c == '[') {
                if (!bracketAtom()) return false;
            } else if (!organicAtom()) {
                return false;
            }
        }
        // What is still open shows only at the end of the text: a bond without its second atom, a
        // branch, or a ring digit seen an odd number of times.
        if (pendingOrder_ != 0) return fail("the text ends with a bond");
        if (!branches_.empty()) return fail("a branch is not closed");
        if (!rings_.empty()) return fail("ring bond " + std::to_string(rings_.begin()->first) + " is not closed");
        if (graph_.atoms.empty()) return fail("the SMILES text has no atom");
        // Must wait for the whole text, since a later branch or ring digit can still add a bond to
        // an early atom and so take away a hydrogen.
        impliedHydrogenCounts();
        return true;
    }

private:
    bool fail(const std::string& words) {
        problem_ = words;
        return false;
    }
    // Counts from 1 in the text the parser was given, that is, after leading blanks were cut off.
    // The position is that of at_ at the time of the call, so methods that have already moved on
    // report the character after the fault.
    bool failAt(const std::string& words) {
        return fail(words + " (at character " + std::to_string(at_ + 1) + ")");
    }

    // Stores the bond for the next atom or ring digit. A written '-' gives order 1 where no symbol
    // leaves 0, and addBond tells the two apart: between aromatic atoms the first is a plain
    // single bond, the second an aromatic one.
    bool bondSymbol(char c) {
        if (previous_ == NoAtom) return failAt("a bond stands before any atom");
        if (pendingOrder_ != 0) return failAt("two bonds follow each other");
        switch (c) {
            case '=': pendingOrder_ = 2; break;
            case '#': pendingOrder_ = 3; break;
            case '$': return failAt("quadruple bonds cannot be built");
            case ':': pendingOrder_ = 1; pendingAromatic_ = true; break;
            case '/': case '\\': pendingOrder_ = 1; pendingMark_ = c; break;
            default: pendingOrder_ = 1; break;
        }
        ++at_;
        return true;
    }

    // The first occurrence of a number stores the bond's start, the second makes the bond and
    // frees the number for another ring. "%01" and "1" give the same number and so match each
    // other.
    bool ringClosure() {
        if (previous_ == NoAtom) return failAt("a ring bond stands before any atom");
        int number = 0;
        if (s_[at_] == '%') {
            // Both digits must lie inside the text: for "C%1" at_ is 1 and at_ + 2 equals the size
            // 3, so it is refused before the missing digit is read.
            if (at_ + 2 >= s_.size() || !isDigit(s_[at_ + 1]) || !isDigit(s_[at_ + 2]))
                return failAt("'%' must be followed by two digits");
            number = (s_[at_ + 1] - '0') * 10 + (s_[at_ + 2] - '0');
            at_ += 3;
        } else {
            number = s_[at_] - '0';
            ++at_;
        }
        const auto open = rings_.find(number);
        if (open == rings_.end()) {
            rings_[number] = {previous_, pendingOrder_, pendingAromatic_, pendingMark_};
        } else {
            const OpenRing ring = open->second;
            rings_.erase(open);
            if (ring.atom == previous_) return failAt("ring bond " + std::to_string(number) + " closes on its own atom");
            // The order may be written at either digit or at both, but then alike: "C=1CCCC1"
            // closes with order 2, while "C=1CCCC-1" is refused. '-' and ':' both have order 1, so
            // the aromatic flag is compared too.
            if (ring.order != 0 && pendingOrder_ != 0 && (ring.order != pendingOrder_ || ring.aromatic != pendingAromatic_))
                return failAt("ring bond " + std::to_string(number) + " has two different orders");
            const int order = pendingOrder_ != 0 ? pendingOrder_ : ring.order;
            const bool aromatic = pendingOrder_ != 0 ? pendingAromatic_ : ring.aromatic;
            if (!addBond(ring.atom, previous_, order, aromatic)) return false;
            // A mark at the closing digit is read from the closing atom towards the opening one.
            graph_.bonds.back().mark = ring.mark != 0 ? ring.mark : flipped(pendingMark_);
        }
        pendingOrder_ = 0;
        pendingAromatic_ = false;
        pendingMark_ = 0;
        return true;
    }

    // Appends the bond at the end of the list, where the callers then set its mark through
    // bonds.back(). A pair already bonded, in either direction, is refused, as in "C12CC12".
    bool addBond(int a, int b, int order, bool aromaticMark) {
        for (const GraphBond& bond : graph_.bonds)
            if ((bond.a == a && bond.b == b) || (bond.a == b && bond.b == a))
                return failAt("atoms " + std::to_string(a + 1) + " and " + std::to_string(b + 1) + " are bonded twice");
        GraphBond bond;
        bond.a = a;
        bond.b = b;
        const bool bothAromatic = graph_.atoms[a].aromatic && graph_.atoms[b].aromatic;
        if (order == 0) {
            // Between two aromatic atoms an unwritten bond is aromatic.
            bond.aromatic = bothAromatic;
            bond.order = 1;
        } else {
            bond.order = order;
            // A written ':' counts as aromatic just where both atoms are aromatic; elsewhere it
            // leaves a bond of order 1.
            bond.aromatic = aromaticMark && bothAromatic;
        }
        graph_.bonds.push_back(bond);
        return true;
    }

    // Every atom enters the graph here, is bonded to the previous one with the pending bond, and
    // becomes the previous one itself. The bond state is cleared even when there was nothing to
    // bond to.
    bool placeAtom(GraphAtom atom, bool bracket) {
        // Beyond what can be built; stopping here also keeps the reading itself short.
        if (graph_.atoms.size() >= MaxLoadedAtoms)
            return failAt("more than " + std::to_string(MaxLoadedAtoms) + " atoms");
        graph_.atoms.push_back(std::move(atom));
        // Kept in step with graph_.atoms, one entry per atom, so that the hydrogen count can tell
        // written atoms from bracketed ones by index.
        bracketed_.push_back(bracket);
        const int index = static_cast<int>(graph_.atoms.size()) - 1;
        if (previous_ != NoAtom) {
            if (!addBond(previous_, index, pendingOrder_, pendingAromatic_)) return false;
            graph_.bonds.back().mark = pendingMark_;
        }
        pendingOrder_ = 0;
        pendingAromatic_ = false;
        pendingMark_ = 0;
        previous_ = index;
        return true;
    }

    bool organicAtom() {
        static const char* const Two[] = {"Cl", "Br"};
        static const char* const One[] = {"B", "C", "N", "O", "P", "S", "F", "I", "b", "c", "n", "o", "p", "s"};
        GraphAtom atom;
        // The two-letter symbols come first; otherwise "Cl" would be taken for a carbon and fail
        // at the 'l'.
        for (const char* two : Two) {
            if (s_.compare(at_, 2, two) == 0) {
                atom.symbol = std::string(two, 2);
                at_ += 2;
                return placeAtom(atom, false);
            }
        }
        for (const char* one : One) {
            if (s_[at_] == one[0]) {
                // An aromatic symbol is stored in lower case as written, with the flag beside it.
                atom.symbol = std::string(1, one[0]);
                atom.aromatic = isLower(one[0]);
                ++at_;
                return placeAtom(atom, false);
            }
        }
        if (s_[at_] == '*') return failAt("the wildcard atom '*' cannot be built");
        if (static_cast<unsigned char>(s_[at_]) < 32 || static_cast<unsigned char>(s_[at_]) > 126)
            return failAt("a character that SMILES does not use");
        return failAt(std::string("'") + s_[at_] + "' is not a SMILES atom or bond");
    }

    // Reads the parts in their fixed order: isotope, symbol, chirality, hydrogens, charge, class.
    // Each may be absent but the symbol. The closing bracket is found first and bounds every scan,
    // and at_ stays on '[' meanwhile, so most messages point at the bracket.
    bool bracketAtom() {
        const std::size_t open = at_;
        const std::size_t close = s_.find(']', open);
        if (close == std::string::npos) return failAt("a bracket atom is not closed");
        std::size_t i = open + 1;
        while (i < close && isDigit(s_[i])) ++i;  // isotope, dropped
        GraphAtom atom;
        if (i < close && isUpper(s_[i])) {
            atom.symbol = s_[i++];
            if (i < close && isLower(s_[i])) atom.symbol += s_[i++];
        } else if (i < close && isLower(s_[i])) {
            // Aromatic: "se" and "as" are the two-letter ones.
            if (s_.compare(i, 2, "se") == 0 || s_.compare(i, 2, "as") == 0) {
                atom.symbol = s_.substr(i, 2);
                i += 2;
            } else if (std::string("bcnops").find(s_[i]) != std::string::npos) {
                atom.symbol = s_[i++];
            } else {
                return failAt("a bracket atom has no element symbol");
            }
            atom.aromatic = true;
        } else if (i < close && s_[i] == '*') {
            return failAt("the wildcard atom '*' cannot be built");
        } else {
            return failAt("a bracket atom has no element symbol");
        }
        // Chirality, dropped: @, @@, and the @TH1 / @AL2 / @SP3 / @TB10 / @OH20 forms.
        while (i < close && s_[i] == '@') {
            ++i;
            // Two capitals are needed for a named form, so the 'H' of "[C@H]" is left for the
            // hydrogen count: the character after it is the bracket.
            if (i + 1 < close && isUpper(s_[i]) && isUpper(s_[i + 1])) i += 2;
            while (i < close && isDigit(s_[i])) ++i;
        }
        if (i < close && s_[i] == 'H') {
            ++i;
            atom.hydrogens = 1;
            // One digit at most: in "[CH12]" the 2 is left over and the atom is refused below.
            if (i < close && isDigit(s_[i])) atom.hydrogens = s_[i++] - '0';
        }
        if (i < close && (s_[i] == '+' || s_[i] == '-')) {
            const char sign = s_[i++];
            int size = 1;
            if (i < close && isDigit(s_[i])) {
                // The limit keeps the number from overflowing: "+1234" stops at 123, and the 4
                // left over makes the atom fail. Repeated signs are counted instead, so "++" gives
                // 2.
                size = 0;
                while (i < close && isDigit(s_[i]) && size < 100) size = size * 10 + (s_[i++] - '0');
            } else {
                while (i < close && s_[i] == sign && size < 100) {
                    ++size;
                    ++i;
                }
            }
            atom.charge = sign == '+' ? size : -size;
        }
        if (i < close && s_[i] == ':') {  // atom class, dropped
            ++i;
            while (i < close && isDigit(s_[i])) ++i;
        }
        // Anything out of order or unknown ends here, with the position moved to the first
        // character that did not fit.
        if (i != close) {
            at_ = i;
            return failAt("a bracket atom holds something unexpected");
        }
        at_ = close + 1;
        return placeAtom(atom, true);
    }

    // Atoms of the organic subset carry what their usual valence leaves.
    void impliedHydrogenCounts() {
        for (std::size_t i = 0; i < graph_.atoms.size(); ++i) {
            // A bracket atom states its own hydrogens, so its count is not touched.
            if (bracketed_[i]) continue;
            GraphAtom& atom = graph_.atoms[i];
            atom.hydrogens = impliedHydrogens(elementOf(atom), 0, bondUnits(graph_, static_cast<int>(i)), atom.aromatic);
        }
    }

    // A reference, so readSmiles keeps the cut text in a variable of its own while the parser
    // runs.
    const std::string& s_;
    MoleculeGraph& graph_;
    std::string& problem_;
    // The next character to read; each method that succeeds moves it forward, which is what ends
    // the loop in run.
    std::size_t at_ = 0;
    int previous_ = NoAtom;
    int pendingOrder_ = 0;
    bool pendingAromatic_ = false;
    // '/' or '\\' waiting for its bond, else 0; set together with order 1.
    char pendingMark_ = 0;
    std::vector<int> branches_;
    // Ring numbers seen once so far; a std::map, so the message about an unclosed ring names the
    // smallest number.
    std::map<int, OpenRing> rings_;
    std::vector<bool> bracketed_;
};

}  // namespace

bool readSmiles(const std::string& text, MoleculeGraph& graph, std::string& problem) {
    graph = MoleculeGraph{};
    // The length is that of the whole text, with its blanks and title.
    if (text.size() > MaxSmilesLength) {
        problem = "the SMILES text is longer than " + std::to_string(MaxSmilesLength) + " characters";
        return false;
    }
    std::size_t begin = 0;
    while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\n' || text[begin] == '\r')) ++begin;
    std::size_t end = begin;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n' && text[end] != '\r') ++end;
    const std::string smiles = text.substr(begin, end - begin);
    SmilesParser parser(smiles, graph, problem);
    if (parser.run()) return true;
    // Atoms read before the fault are dropped, so a caller does not see half a molecule.
    graph = MoleculeGraph{};
    return false;
}
