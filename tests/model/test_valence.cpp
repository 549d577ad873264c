#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ModelFixtures.h"
#include "model/Valence.h"

namespace {

using Tree = std::unique_ptr<AtomNode>;

}  // namespace

TEST(Valence, LinkWeights) {
    struct Case {
        int order, weight, closureWeight;
    };
    const Case cases[] = {{-1, 0, 0}, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 0, 1}, {5, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        EXPECT_EQ(linkWeight(c.order), c.weight);
        EXPECT_EQ(closureLinkWeight(c.order), c.closureWeight);
    }
}

// Single links added to a bare atom one at a time, lone pairs recounted after each: the
// valence it then shows, and the first link it cannot take.
TEST(Valence, GroundStatesTakeTheirLinkCounts) {
    struct Case {
        int code;
        std::vector<int> valences;  // after 1, 2, ... links, up to the last link taken
    };
    const Case cases[] = {
        {0, {1}},                      // H
        {9, {1}},                      // F
        {16, {1, 3, 3, 5, 5}},         // Cl: 1, 3 or 5, never 7
        {33, {1, 3, 3, 5, 5}},         // Br
        {37, {1, 3, 3, 5, 5}},         // I
        {15, {2, 2, 4, 4, 6, 6}},      // S
        {32, {2, 2, 4, 4, 6, 6}},      // Se
        {14, {3, 3, 3, 5, 5}},         // P
        {31, {3, 3, 3, 5, 5}},         // As
        {5, {2, 2, 4, 4}},             // C
        {13, {2, 2, 4, 4}},            // Si
        {30, {2, 2, 4, 4}},            // Ge
        {6, {3, 3, 3}},                // N
        {42, {2, 2, 4, 4}},            // N with valence 2 or 4
        {7, {2, 2}},                   // O
        {8, {2, 2}},                   // O-
        {43, {3, 3, 3}},               // O with valence 3
        {20, {2, 2, 4, 4}},            // Ti: no options, the lone-pair rule
        {28, {2, 2}},                  // Zn: likewise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Tree atom(makeAtom(c.code));
        const int links = static_cast<int>(c.valences.size());
        EXPECT_EQ(maximumValence(atom->record), links);
        EXPECT_EQ(remainingCapacity(atom.get()), links);
        for (int k = 1; k <= links; ++k) {
            makeAtom(0, atom.get());
            recountLonePairs(atom.get());
            EXPECT_EQ(currentValence(atom->record), c.valences[k - 1]) << "with " << k << " links";
            EXPECT_EQ(bondCount(atom.get()), k);
            EXPECT_EQ(remainingCapacity(atom.get()), links - k);
        }
        // One link too many: the lone pairs stay as they were.
        const int kept = atom->record.lonePairs;
        makeAtom(0, atom.get());
        EXPECT_EQ(recountLonePairs(atom.get()), kept);
        EXPECT_EQ(atom->record.lonePairs, kept);
        EXPECT_EQ(remainingCapacity(atom.get()), -1);
    }
}

TEST(Valence, RecountGivesLonePairsBackWhenLinksGo) {
    Tree sulphur(makeAtom(15));
    for (int i = 0; i < 6; ++i) makeAtom(0, sulphur.get());
    EXPECT_EQ(recountLonePairs(sulphur.get()), 0);
    for (int i = 0; i < 5; ++i) delete sulphur->children[i];
    sulphur->children.erase(sulphur->children.begin(), sulphur->children.begin() + 5);
    EXPECT_EQ(recountLonePairs(sulphur.get()), 2);
}

TEST(Valence, MultipleLinksOwnLinkAndEmptySlots) {
    Tree root(makeAtom(5));
    AtomNode* carbon = makeAtom(5, root.get(), 2);  // own link: double
    makeAtom(5, carbon, 1);
    makeAtom(5, carbon, 0);  // no link yet
    makeAtom(5, carbon, 4);  // tolerated order, no bond unit
    carbon->children.push_back(nullptr);
    EXPECT_EQ(bondCount(carbon), 3);
    EXPECT_EQ(recountLonePairs(carbon), 0);
    EXPECT_EQ(remainingCapacity(carbon), 1);
    EXPECT_EQ(bondCount(root.get()), 2);  // the root's own order 0 weighs nothing
}

TEST(Valence, ProtonTakesALonePairButNoBondUnit) {
    Tree nitrogen(makeAtom(42));  // valence 2, or 4 with its lone pair given up
    makeAtom(0, nitrogen.get());
    makeAtom(0, nitrogen.get());
    AtomNode* proton = makeAtom(1, nitrogen.get());
    proton->record.isProton = 1;
    nitrogen->record.protonBound = 1;

    EXPECT_EQ(bondCount(nitrogen.get()), 2);
    EXPECT_EQ(remainingCapacity(nitrogen.get()), 2);
    EXPECT_EQ(recountLonePairs(nitrogen.get()), 0);  // three links counted
}

TEST(Valence, VanadiumClimbsItsOptionsAndRefusesASixthLink) {
    Tree vanadium(makeAtom(21));
    EXPECT_EQ(vanadium->record.unpairedElectrons, 2);
    const int expected[] = {2, 2, 3, 5, 5};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k + 1);
        ASSERT_TRUE(chooseValenceOption(vanadium.get()));
        EXPECT_EQ(vanadium->record.unpairedElectrons, expected[k]);
        makeAtom(0, vanadium.get());
        EXPECT_EQ(remainingCapacity(vanadium.get()), 5);
    }
    EXPECT_FALSE(chooseValenceOption(vanadium.get()));
    EXPECT_EQ(vanadium->record.unpairedElectrons, 5);
}

TEST(Valence, OptionChoiceCountsTheAtomsOwnLink) {
    Tree root(makeAtom(5));
    AtomNode* copper = makeAtom(27, root.get());  // options (1, 1), (2, 3)
    EXPECT_EQ(copper->record.unpairedElectrons, 1);
    ASSERT_TRUE(chooseValenceOption(copper));
    EXPECT_EQ(copper->record.unpairedElectrons, 2);
    makeAtom(0, copper);
    EXPECT_FALSE(chooseValenceOption(copper));
    EXPECT_EQ(copper->record.unpairedElectrons, 2);
}

TEST(Valence, OptionValencesCompareUnsigned) {
    Tree atom(makeAtom(5));
    atom->valenceOptions = {{1, 1}, {-1, 9}};
    makeAtom(0, atom.get());
    ASSERT_TRUE(chooseValenceOption(atom.get()));  // -1 reads as the largest valence
    EXPECT_EQ(atom->record.unpairedElectrons, -1);
}

TEST(Valence, ElementsWithoutOptionsChooseNothing) {
    for (int code : {20, 28, 5}) {
        SCOPED_TRACE(code);
        Tree atom(makeAtom(code));
        EXPECT_TRUE(atom->valenceOptions.empty());
        const int unpaired = atom->record.unpairedElectrons;
        EXPECT_FALSE(chooseValenceOption(atom.get()));
        EXPECT_EQ(atom->record.unpairedElectrons, unpaired);
    }
}

TEST(Valence, IronAlwaysHasRoomForFour) {
    Tree iron(makeAtom(24));
    for (int k = 0; k <= 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(remainingCapacity(iron.get()), 4);
        // Its options stop at valence 3: the option rule refuses a fourth link.
        EXPECT_EQ(chooseValenceOption(iron.get()), k < 3);
        makeAtom(0, iron.get());
    }
}

// A six-ring on a carbon, with a hydrogen on its Start.
TEST(Valence, RingStartCountsTheClosingLinkAndClosureCountsForStart) {
    Tree holder(makeAtom(5));
    const std::vector<AtomNode*> ring = makeRing(6, holder.get());
    AtomNode* start = ring[0];
    AtomNode* closure = ring[6];
    closure->record.linkOrder = 2;
    makeAtom(0, start);  // a hydrogen on Start

    // Start: its link to the holder 1, link to the first Member 1, hydrogen 1, closing link 2.
    EXPECT_EQ(bondCount(start), 5);
    // The Closure counts Start's children with its own (closing) link and no closing weight.
    EXPECT_EQ(bondCount(closure), 1 + 1 + 2);

    closure->record.linkOrder = 4;  // as the closing link it weighs 1, as an own link 0
    EXPECT_EQ(bondCount(start), 4);
    EXPECT_EQ(bondCount(closure), 2);

    closure->record.linkOrder = 1;
    EXPECT_EQ(recountLonePairs(start), 0);
    EXPECT_EQ(remainingCapacity(start), 0);

    // A chain without its Closure contributes no closing link.
    ring[5]->children.clear();
    EXPECT_EQ(bondCount(start), 3);
    delete closure;
}

// Ring R on the root; ring F fused onto R's atom t = R[2], so F's Start stands for t and
// F's Last (F[5]) for u = R[3], which records F's Last as its fused partner.
struct FusedRings {
    Tree root{makeAtom(5)};
    std::vector<AtomNode*> r = makeRing(6, root.get());
    std::vector<AtomNode*> f = makeRing(6, r[2]);
    FusedRings() { r[3]->fusedPartner = f[5]; }
};

TEST(Valence, FusedRingAtomsCountForTheAtomsTheyStandFor) {
    FusedRings rings;
    AtomNode* t = rings.r[2];
    AtomNode* u = rings.r[3];
    AtomNode* fusedStart = rings.f[0];
    AtomNode* fusedLast = rings.f[5];
    makeAtom(0, t);

    // t: link in, link on to u, a hydrogen, and F's first link standing for F's Start.
    EXPECT_EQ(bondCount(t), 4);
    // u: link in, link on, and the partner's order counted as it is.
    EXPECT_EQ(bondCount(u), 3);
    fusedLast->record.linkOrder = 2;
    EXPECT_EQ(bondCount(u), 4);
    EXPECT_EQ(recountLonePairs(u), 0);

    // Carbon, maximum valence 4. Counted on their own, F's Start and Last would each have
    // room for 1.
    EXPECT_EQ(remainingCapacity(u), 0);
    EXPECT_EQ(remainingCapacity(fusedLast), 0);
    EXPECT_EQ(remainingCapacity(fusedStart), 0);
    EXPECT_FALSE(isIndependentAtom(fusedStart));
    EXPECT_FALSE(isIndependentAtom(fusedLast));
}

TEST(Valence, FusedOntoALastNodeFollowsToItsRingStart) {
    Tree root(makeAtom(5));
    const std::vector<AtomNode*> r = makeRing(5, root.get());
    const std::vector<AtomNode*> f = makeRing(5, r[4]);  // r[4] is R's Last
    AtomNode* rStart = r[0];
    rStart->fusedPartner = f[4];
    makeAtom(0, rStart);
    // R's Start: link in, link on, a hydrogen, the partner's link, the closing link.
    EXPECT_EQ(bondCount(rStart), 5);
    EXPECT_EQ(remainingCapacity(f[4]), -1);  // F's Last stands for R's Start
}
