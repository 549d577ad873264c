// A ceiling on a scan step's spread score, from groups of nearby atoms (an atom with its
// childless children) rather than from every pair: a step whose ceiling lies below the best
// score so far cannot be chosen, so its exact sum is never needed.
//
// For a group G about a centre g, members within reach r_G of it, Q_G the sum of their
// squared distances from it and L_G the length of the sum of their offsets from it, and a
// group H whose centre h lies more than r_G + r_H from g, the convexity of |x - c| bounds the
// sum of the distances between the groups' members:
// n_G n_H |g - h| + n_H L_G + n_G L_H + (n_G Q_H + n_H Q_G) / (2 (|g - h| - r_G - r_H)).
// (Along x = g + d, |x - c| <= |g - c| + grad . d + |d|^2 / (2 min |y - c|), with a gradient
// of length one.) Nearer groups take n_G n_H (|g - h| + r_G + r_H), from the triangle.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "maths/CalVector.h"

class SpreadBound {
public:
    // Groups the nodes of a tree in pre-order, given each node's parent (-1 for the root) and
    // one past the last node of its subtree. Forgets the settled positions.
    void build(const std::vector<int>& parent, const std::vector<int>& end);

    // Starts on a scan turning the subtree [first, end), whose score sums the rows [rowFirst,
    // rowEnd) against every node, from the nodes' settled positions; moves lists the
    // subtrees [first, end) moved so far, the ones since the last call are taken up. False if
    // a group lies partly in the turned subtree: there is no ceiling then.
    bool begin(int first, int end, int rowFirst, int rowEnd, const CalVector* settled,
               const std::vector<std::pair<int, int>>& moves);

    // The real sum of the pairs on one side of the turn, both kept or both turned, where each
    // turned pair's distance in a step is at most (1 + stretch) times the settled one plus
    // apart.
    double sameSide(double stretch, double apart) const;

    // The real sum of the pairs across the turn, from one step's positions of the turned
    // nodes: x, y and z of node first + j at x[j * stride] and so on. Rough takes pieces of
    // a dozen atoms for groups, a sixteenth of the work, and holds as well.
    double across(const float* x, const float* y, const float* z, int stride, bool rough = false);

    // The float sum of terms whose real values add up to at most real, each term a distance
    // rounded as the spread score rounds it, can be no larger than this.
    static double ceiling(double real, double terms);

    // The loop on vectors of at most bits (512, 256, or 0 for the plain one) that the
    // processor has serves; the widest by default (the tests take each). Returns the width in
    // use.
    static int useVectorBits(int bits);

    // Groups as the bound's loop reads them, a column each, padded to whole vectors (of 16)
    // with empty groups far off.
    struct Columns {
        std::vector<float> x, y, z, reach, spread, lean, count, rows;
        void resize(std::size_t groups);
    };

private:
    struct Group {
        float x = 0, y = 0, z = 0;  // centre, near the centroid
        float reach = 0, spread = 0, lean = 0, count = 0;
    };
    Group measure(int g, const double* at) const;
    Group measure(const int* nodes, int members, const double* at) const;
    static float anyRow(const int* nodes, int members, int rowFirst, int rowEnd);
    // Runs of groups, their nodes piece by piece from starts.
    struct Pieces {
        std::vector<int> nodes, starts;
    };
    void coarsen(const std::vector<int>& groups, Pieces& pieces) const;
    static void put(Columns& columns, std::size_t c, const Group& group, float rows);

    std::vector<int> group_;        // each node's group
    std::vector<int> head_;         // each group's first node
    std::vector<int> parentGroup_;  // the group of each head's parent, -1 for the root's
    std::vector<int> memberAt_;     // the members, group by group
    std::vector<int> firstMember_;  // one entry more than there are groups
    // Settled: positions (x, y, z per node), groups, and each pair of groups' bound.
    std::vector<double> at_;
    Columns settled_;
    std::vector<double> pairs_;  // [group][group]
    std::vector<double> drift_;  // how far each group's members are from where its bounds hold
    std::vector<float> row_;
    bool ready_ = false;
    std::size_t movesSeen_ = 0;
    // The scan under way.
    std::vector<char> moved_, inRows_;
    std::vector<int> turnedGroups_, keptGroups_, movedGroups_;
    Columns kept_;
    std::vector<double> stepAt_;
    // The rough ceiling's pieces, the kept ones measured where the nodes are now.
    Pieces keptPieces_, turnedPieces_;
    Columns keptCoarse_;
    std::vector<float> turnedRows_;
    std::vector<double> nowAt_;
    double keptSum_ = 0, turnedSum_ = 0, turnedPairs_ = 0, acrossDrift_ = 0;
    int first_ = 0, end_ = 0;
};
