/*
 * Writes an exported molecule as SMILES in two passes over each connected part. The Writer's
 * constructor builds neighbour lists and folds plain hydrogens into the atoms that carry them. For
 * each part, number walks the links depth first and sorts them into tree links and ring closures,
 * and write then follows the tree recursively, giving out ring digits. The passes must run in this
 * order and visit atoms in the same sequence, because a digit has to be opened before the atom
 * that closes it is reached.
 */
#include "io/SmilesWriter.h"

#include <cstring>
#include <vector>

#include "io/ExportedMolecule.h"

namespace {

// One link as seen from the atom that lists it; atom is an index from 0.
struct Neighbour {
    int atom;
    int order;
};

class Writer {
public:
    explicit Writer(const ExportedMolecule& molecule) : m_(molecule), links_(molecule.atoms.size()) {
        const std::size_t n = m_.atoms.size();
        for (const ExportedBond& b : m_.bonds) {
            // The export counts atoms from 1, the lists here from 0. Each bond is entered at both
            // ends.
            links_[b.first - 1].push_back({b.second - 1, b.order});
            links_[b.second - 1].push_back({b.first - 1, b.order});
        }
        folded_.assign(n, false);
        hydrogens_.assign(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            // Folding loses nothing only under these conditions: a charge, a second link or a
            // higher order could not be told by a hydrogen count. In a hydrogen molecule neither
            // atom is folded, or nothing would be left to write.
            if (!isHydrogen(static_cast<int>(i)) || m_.atoms[i].charge != 0 || links_[i].size() != 1) continue;
            const Neighbour& to = links_[i].front();
            if (to.order != 1 || isHydrogen(to.atom)) continue;
            folded_[i] = true;
            ++hydrogens_[to.atom];
        }
    }

    std::string text() {
        const std::size_t n = m_.atoms.size();
        order_.assign(n, -1);
        parent_.assign(n, -1);
        std::string out;
        for (std::size_t i = 0; i < n; ++i) {
            // An atom not yet numbered belongs to a part not yet written. Folded hydrogens are no
            // roots, since the atom that carries them is written in its own right.
            if (folded_[i] || order_[i] >= 0) continue;
            const int root = static_cast<int>(i);
            number(root);
            if (!out.empty()) out += '.';
            write(root, out);
        }
        return out;
    }

private:
    bool isHydrogen(int atom) const { return std::strcmp(m_.atoms[atom].symbol, "H") == 0; }

    // Depth-first order and the links that close rings, before anything is written: a ring
    // digit is opened at the atom written first.
    void number(int root) {
        std::vector<int> todo{root};
        order_[root] = counter_++;
        closures_.resize(m_.atoms.size());
        // How many links of each atom have been looked at, so that the walk resumes where it left
        // an atom; the explicit stack stands in for recursion.
        std::vector<std::size_t> next(m_.atoms.size(), 0);
        while (!todo.empty()) {
            const int at = todo.back();
            if (next[at] == links_[at].size()) {
                todo.pop_back();
                continue;
            }
            const Neighbour to = links_[at][next[at]++];
            // The link back to the parent is the tree link already recorded, not a ring.
            if (folded_[to.atom] || to.atom == parent_[at]) continue;
            if (order_[to.atom] < 0) {
                order_[to.atom] = counter_++;
                parent_[to.atom] = at;
                children_.resize(m_.atoms.size());
                children_[at].push_back(to);
                todo.push_back(to.atom);
            } else if (order_[to.atom] < order_[at]) {
                closures_[to.atom].push_back({at, to.order, true});
                closures_[at].push_back({to.atom, to.order, false});
            }
        }
    }

    static const char* bondSymbol(int order) { return order == 2 ? "=" : order == 3 ? "#" : ""; }

    // With brackets a reader adds no hydrogens of its own, so the count is written out: symbol,
    // hydrogens, charge, as in "[NH4+]" or "[CH3]". A count or charge of 1 is written without its
    // number.
    void atomText(int atom, std::string& out) const {
        const ExportedAtom& a = m_.atoms[atom];
        out += '[';
        out += a.symbol;
        if (hydrogens_[atom] > 0) out += 'H';
        if (hydrogens_[atom] > 1) out += std::to_string(hydrogens_[atom]);
        if (a.charge != 0) {
            out += a.charge > 0 ? '+' : '-';
            const int size = a.charge > 0 ? a.charge : -a.charge;
            if (size > 1) out += std::to_string(size);
        }
        out += ']';
    }

    // The lowest free digit, or a new one at the end; a digit is free while its entry is negative.
    int openDigit() {
        for (std::size_t d = 1; d < digits_.size(); ++d) {
            if (digits_[d] < 0) return static_cast<int>(d);
        }
        digits_.push_back(-1);
        return static_cast<int>(digits_.size() - 1);
    }

    static std::string digitText(int digit) {
        // From 10 on a ring number needs the '%', since "12" would be read as the two rings 1 and
        // 2.
        std::string text = digit < 10 ? "" : "%";
        text += std::to_string(digit);
        return text;
    }

    // Visits children in the order number found them, so the opening end of a ring is written
    // first. The order symbol goes before both digits of a ring and agrees there. Recursion goes
    // as deep as the tree.
    void write(int atom, std::string& out) {
        atomText(atom, out);
        if (digits_.empty()) digits_.push_back(0);  // digit 0 is never handed out
        // A digit closed here is handed out again only after this atom: "C11" would read as
        // a ring of one atom to some readers.
        std::vector<int> closed;
        for (const Closure& c : closures_[atom]) {
            out += bondSymbol(c.order);
            if (c.opens) {
                const int digit = openDigit();
                digits_[digit] = c.other;
                opened_.push_back({atom, c.other, digit});
                out += digitText(digit);
            } else {
                for (Opened& o : opened_) {
                    // Found by its two atoms, not by its digit, because the same digit may have
                    // served an earlier ring; a used entry has digit -1.
                    if (o.from != c.other || o.to != atom || o.digit < 0) continue;
                    out += digitText(o.digit);
                    closed.push_back(o.digit);
                    o.digit = -1;
                    break;
                }
            }
        }
        for (int digit : closed) digits_[digit] = -1;
        // children_ gets its size with the first tree link, so for lone atoms it may still be
        // empty.
        const std::vector<Neighbour> below = atom < static_cast<int>(children_.size()) ? children_[atom]
                                                                                       : std::vector<Neighbour>{};
        for (std::size_t k = 0; k < below.size(); ++k) {
            // The last child continues the chain without parentheses: children O and N give
            // "(O)N".
            const bool branch = k + 1 < below.size();
            if (branch) out += '(';
            out += bondSymbol(below[k].order);
            write(below[k].atom, out);
            if (branch) out += ')';
        }
    }

    struct Closure {
        int other;
        int order;
        bool opens;
    };
    struct Opened {
        int from, to, digit;
    };

    const ExportedMolecule& m_;
    std::vector<std::vector<Neighbour>> links_;
    std::vector<bool> folded_;
    std::vector<int> hydrogens_;
    std::vector<int> order_, parent_;
    std::vector<std::vector<Neighbour>> children_;
    std::vector<std::vector<Closure>> closures_;
    std::vector<int> digits_;  // the atom a digit waits for, -1 when free
    std::vector<Opened> opened_;
    int counter_ = 0;
};

}  // namespace

std::string smilesText(MoleculeScene* scene) {
    ExportedMolecule molecule;
    // An export that returns false gives the empty text as well.
    if (!exportMolecule(scene, molecule, false)) return "";
    return Writer(molecule).text();
}
