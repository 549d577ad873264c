// The molecule laid out flat for one optimiser pass, so that a torsion scan costs what it
// changes: world matrices and positions are kept per atom and refreshed only below a turned
// link, and all steps of one scan are scored together, each step's sum taken in the order of
// the plain double sum, a run of terms at a time (geometry/UnitSum).
//
// Positions are computed with the same operations in the same order as a full world
// refresh, and every score is the bits of spreadScore's plain sum over them, so the turns a
// scan chooses are bit for bit those of the step-by-step scan.
#pragma once

#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "d3d8/d3dx8math.h"
#include "geometry/SpreadBound.h"
#include "maths/CalQuaternion.h"
#include "maths/CalVector.h"

class AtomNode;
class MoleculeScene;

class ScanFrame {
public:
    // Lays out the scene's molecule and computes its positions as a world refresh would.
    void build(MoleculeScene* scene);
    bool holds(const MoleculeScene* scene) const { return scene_ == scene && !nodes_.empty(); }
    void forget();

    // Turns atom `steps` times with rotateAboutLink(atom, angle, false), as a scan does, and
    // writes into scores[k] the spreadScore(anchor) that a world refresh after the k-th turn
    // would give, and into rotations[k] the atom's rotation then. The atom is left at its
    // last turn. Rotations changed on the tree since the last call are picked up first.
    // A step whose score is shown to lie below floor may get -infinity instead: a scan that
    // keeps only steps at or above its best so far passes that best as floor.
    void scoreTurns(AtomNode* atom, int steps, float angle, AtomNode* anchor, float* scores,
                    CalQuaternion* rotations, float floor = -INFINITY);

    // Whether turned rows count their turned columns once for all lanes (on unless a test
    // turns it off, to compare the lane by lane count it falls back on); returns the setting.
    static bool shareTurnedColumns(bool allowed);

    // Whether steps that cannot reach the floor are left unsummed (on unless a test turns it
    // off); returns the setting.
    static bool skipUnreachable(bool allowed);

private:
    // Steps scored in one sweep over the pairs: one lane each.
    static constexpr int Lanes = 8;

    int rowOf(const AtomNode* node) const;
    void computeLocal(int i);
    void computeTop(int i, const D3DXMATRIX& parentTop, D3DXMATRIX& top, CalVector& position) const;
    // One row of a sweep: the row's atom in every lane, and where the turned columns lie.
    struct Rows {
        int count = 0;  // lanes in use
        int c0 = 0, c1 = 0;
        bool turned = false;
        int atom = 0;
        float point[Lanes][3] = {};
    };

    // Brings every atom whose rotation changed on the tree, and its subtree, up to date.
    void settle();
    void setStepPosition(int j, int lane, const CalVector& p);
    void setColumn(std::size_t c);
    float* laneColumn(int lane, int axis) { return &laneColumns_[(std::size_t(lane) * 3 + axis) * columnNodes_.size()]; }
    void measureStrays(int count);
    void measureLane(int t, int size, int lane);
    void finishStrays(int t, int size);
    int reachable(int atom, int count, int anchor, float floor, int* lanes);
    void moveLane(int from, int to);
    void scoreChunk(int atom, int count, int anchor, float* scores);
    void addTurnedRow(const Rows& row, float* sum);
    double keptFromBefore(int atom, float scale, int c0, int c1);
    void remember(int atom, float scale, int c0, int c1, double units);
    void addRow(const Rows& row, float* sum);
    void addRowOneByOne(const Rows& row, float* sum);

    MoleculeScene* scene_ = nullptr;
    bool moving_ = false;  // false without a matrix stack: nothing is ever refreshed then
    std::vector<AtomNode*> nodes_;  // pre-order
    std::vector<int> parent_;       // -1 for the root
    std::vector<int> end_;          // one past the last node of the subtree
    std::vector<int> column_;       // place among the measured-against nodes, -1 for a Closure
    std::vector<int> columnNodes_;  // the nodes that are not Closures, in pre-order
    std::vector<int> columnBefore_;  // columns of the nodes before each node (one entry more)
    std::unordered_map<const AtomNode*, int> index_;
    std::vector<CalQuaternion> rotation_;  // the localRotation the matrices were made from
    // The subtrees the pass has moved, in order, as [first, end) of nodes.
    std::vector<std::pair<int, int>> moves_;
    // What a row staying put counted last of its columns outside the turned ones, [0, c0) and
    // [c1, m), at one unit: in the next scan that unit and those columns need no count again
    // while none of them moved, only the columns that were turned then and are kept now.
    struct KeptCount {
        float scale = 0.0f;
        int c0 = 0, c1 = 0;
        std::size_t moves = 0;  // moves_ seen
        double units = 0.0;
    };
    std::vector<KeptCount> kept_;
    std::vector<D3DXMATRIX> local_;
    std::vector<D3DXMATRIX> top_;
    std::vector<CalVector> position_;

    // Scratch of one sweep.
    std::vector<D3DXMATRIX> stepTop_;
    std::vector<float> stepPosition_;  // [node of the turned subtree][x, y, z][lane]
    std::vector<float> columnX_, columnY_, columnZ_;  // positions of the columns' nodes
    std::vector<float> laneColumns_;  // [lane][x, y, z][column]
    // Units counted in a row, a block each: the kept columns before and after the turned
    // ones for each unit in use, and one lane's turned columns or whole row.
    std::vector<double> keptUnits_;
    std::vector<double> rowUnits_;
    int rowBlocks_ = 0;
    std::vector<float> laneRows_;  // one row's exact distances: [lane][column], then the kept ones

    // How far the lanes of a sweep stray from a rigid motion of the settled positions: each
    // turned atom's distance from its place under the best-fitting motion (the most over the
    // lanes), the largest of these, and how far the motions' linear parts are from preserving
    // lengths. Within these bounds a pair of turned atoms is as far apart in every lane as in
    // the settled molecule, so the turned rows count their turned columns once for all lanes.
    D3DXMATRIX laneTop_[Lanes] = {};  // each lane's matrix of the turned atom
    bool straysMeasured_ = false;
    std::vector<double> stray_;
    double maxStray_ = 0.0;
    double stretch_ = 0.0;
    double reach_ = 0.0;  // the largest shift of the lanes' motions
    int turnedAtom_ = 0;
    std::vector<double> sharedUnits_;  // [unit in use][block] of the turned columns
    std::vector<int> doubtful_;        // [unit in use][listed column]
    std::vector<double> turnedUnits_;  // one lane's before, turned and after blocks

    // Ceilings of the steps' scores, set up once per scan when a floor is given.
    SpreadBound bound_;
    int boundFor_ = -1;  // the scan's turned atom while bound_ serves it, -2 where none can
    // Steps given a ceiling lately, and how many it ruled out; scans spared one since.
    long tried_ = 0, ruledOut_ = 0, spared_ = 0;
};
