#include "io/MolfileExport.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/LinkLength.h"
#include "geometry/WorldUpdate.h"
#include "io/FileReplace.h"
#include "io/MoleculeFile.h"
#include "model/AtomNode.h"
#include "model/ElementCodes.h"
#include "model/Elements.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "model/HostNotifications.h"
#include "model/ViewStyles.h"
#include "model/WarningCodes.h"

namespace {

constexpr double CarbonSize = 2.4;
// A C-C link measures 9.6 and stands for 1.54 Å.
constexpr double AngstromPerUnit = 1.54 / 9.6;
constexpr int MaxEntries = 999;  // the counts line has three digits
constexpr int ChargesPerLine = 8;

struct MolAtom {
    const char* symbol;
    int charge;
    double x, y, z;
};

struct MolBond {
    int first, second, order;  // atom numbers from 1
};

// The marker atom has no element; "*" is the dummy atom most readers accept.
const char* molSymbol(int code) {
    if (code == ElementCode::Marker) return "*";
    if (code == ElementCode::Proton) return "H";
    if (code == ElementCode::Oxide) return "O";
    return elementSymbol(code);
}

int builtInCharge(int code) {
    if (code == ElementCode::Proton) return 1;
    if (code == ElementCode::Oxide) return -1;
    return 0;
}

bool liesOnRing(const AtomNode* node) { return node && node->record.ringSize != 0; }

// The atom a node is drawn and counted as: a Closure is its ring's Start, a fused ring's
// Start is the ring atom it stands on, its Last the next atom of that ring. The step
// count only guards against a malformed tree.
AtomNode* atomFor(AtomNode* node) {
    for (int step = 0; node && step < 64; ++step) {
        if (isIndependentAtom(node)) return node;
        switch (node->state.ringRole) {
            case RingRole::Closure:
                node = ringStart(node);
                break;
            case RingRole::Start:
                node = node->parent;
                break;
            case RingRole::Last: {
                AtomNode* start = ringStart(node);
                AtomNode* target = start ? start->parent : nullptr;
                if (!target) return nullptr;
                node = target->state.ringRole == RingRole::Last ? ringStart(target) : firstChild(target);
                break;
            }
            default:
                return nullptr;
        }
    }
    return nullptr;
}

class MolBuilder {
public:
    explicit MolBuilder(MoleculeScene* scene) : fullModel_(scene->viewStyle == ViewStyle::FullModel) {}

    // Pre-order, so that a link of the ring seen first (the ring a fused ring was built on)
    // is the one kept when a fused ring repeats it.
    static void visit(AtomNode* node, void* context) { static_cast<MolBuilder*>(context)->add(node); }

    // Links are read once every atom has its number: a fused ring's Last stands for an atom
    // that may come later in pre-order.
    void link() {
        std::set<std::pair<int, int>> seen;
        for (AtomNode* child : linked_) {
            int order = child->record.linkOrder;
            if (order == 0) continue;  // no bond
            if (order == 4) order = 1;
            const int a = number(atomFor(child->parent));
            const int b = number(atomFor(child));
            if (a == 0 || b == 0 || a == b) continue;
            if (!seen.insert({std::min(a, b), std::max(a, b)}).second) continue;
            bonds.push_back({a, b, order});
        }
    }

    std::vector<MolAtom> atoms;
    std::vector<MolBond> bonds;

private:
    struct Position {
        double x, y, z;
    };

    // Position in the molecule's own (right-handed) space, so chirality is kept. The full
    // model shortens every link to the larger atom size; there each link is stretched back
    // to the length the other styles give it.
    void place(const AtomNode* node) {
        const CalVector here = node->state.worldPosition;
        Position p{here.x, here.y, here.z};
        if (fullModel_ && node->parent) {
            const Position& base = positions_.at(node->parent);
            const CalVector from = node->parent->state.worldPosition;
            double dx = double(here.x) - from.x, dy = double(here.y) - from.y, dz = double(here.z) - from.z;
            const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (length > 0.0) {
                double wanted = linkLength(node, node->parent);
                if (liesOnRing(node)) wanted += CarbonSize - node->state.size;
                if (liesOnRing(node->parent)) wanted += CarbonSize - node->parent->state.size;
                dx *= wanted / length;
                dy *= wanted / length;
                dz *= wanted / length;
            }
            p = {base.x + dx, base.y + dy, base.z + dz};
        }
        positions_[node] = p;
    }

    void add(AtomNode* node) {
        place(node);
        if (isIndependentAtom(node)) {
            const Position& p = positions_.at(node);
            const int code = node->record.element;
            atoms.push_back({molSymbol(code), node->record.charge + builtInCharge(code), p.x * AngstromPerUnit,
                             p.y * AngstromPerUnit, p.z * AngstromPerUnit});
            numbers_[node] = static_cast<int>(atoms.size());
        }
        if (node->parent) linked_.push_back(node);
    }

    int number(const AtomNode* atom) const {
        const auto found = numbers_.find(atom);
        return found == numbers_.end() ? 0 : found->second;
    }

    bool fullModel_;
    std::unordered_map<const AtomNode*, Position> positions_;
    std::unordered_map<const AtomNode*, int> numbers_;  // from 1, in pre-order
    std::vector<AtomNode*> linked_;                     // every node with a parent
};

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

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
    if (const std::tm* parts = std::gmtime(&now)) std::strftime(date, sizeof date, "%m%d%y%H%M", parts);
    // User initials (2), program (8), date MMDDYYHHmm (10), dimensions.
    return formatted("  %-8s%s3D", "Orvex", date);
}

// The header's first line: at most 80 characters, no control characters.
std::string titleLine(const std::string& title) {
    std::string text = title.substr(0, 80);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return text;
}

}  // namespace

bool molfileText(MoleculeScene* scene, const std::string& title, std::string& text) {
    if (!scene || !scene->root) return false;
    refreshWorld(scene);
    MolBuilder builder(scene);
    walkPreOrder(scene->root, MolBuilder::visit, &builder);
    builder.link();
    if (builder.atoms.size() > MaxEntries || builder.bonds.size() > MaxEntries) return false;

    std::string out;
    out += titleLine(title) + "\n";
    out += programLine() + "\n";
    out += "\n";
    out += formatted("%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", static_cast<int>(builder.atoms.size()),
                     static_cast<int>(builder.bonds.size()));
    for (const MolAtom& a : builder.atoms)
        out += formatted("%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n", a.x, a.y, a.z, a.symbol);
    for (const MolBond& b : builder.bonds) out += formatted("%3d%3d%3d  0\n", b.first, b.second, b.order);

    // Charges in property lines, which readers take over the atom block's coded field.
    std::vector<std::pair<int, int>> charges;
    for (std::size_t i = 0; i < builder.atoms.size(); ++i)
        if (builder.atoms[i].charge != 0) charges.push_back({static_cast<int>(i) + 1, builder.atoms[i].charge});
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
    if (!scene || !scene->root || !path) return;
    std::string title = path;
    const std::size_t slash = title.rfind('/');
    if (slash != std::string::npos) title.erase(0, slash + 1);
    const std::size_t dot = title.rfind('.');
    if (dot != std::string::npos && dot > 0) title.erase(dot);

    std::string text;
    if (!molfileText(scene, title, text) || !replaceFile(path, text.data(), text.size()))
        notifyHost(scene, "onWarning", "i", Warning::MoleculeFile);
}
