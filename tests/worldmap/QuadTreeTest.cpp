/*
 * Checks the quadtree that files bodies by position and answers rectangle and circle queries with
 * the contents of the leaves they reach. The first part fixes single rules by hand-worked cases:
 * when leaves split, which child takes a point, what counts as touching, and how nodes are pooled.
 * The last test builds random trees and compares their queries with a plain recursive reference
 * and with a scan over the bodies. Trees are given raw pointers while the tests own the bodies,
 * and a query returns a list that the next one refills, so results are copied before they are
 * compared across queries.
 */
#include "worldmap/QuadTree.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "worldmap/QuadTreeBodies.h"

namespace {

using Orvel::Matrix4x4;
using Orvel::Rect;
using Orvel::Vector2;

using Bodies = std::vector<std::unique_ptr<QuadTreeBodyWithId>>;

// The id is the body's index in the vector, taken before it is added, so expected lists can name
// bodies by order of creation. The vector may move its unique_ptrs as it grows, but the bodies
// stay put, so the pointers held by a tree remain valid.
QuadTreeBodyWithId* Make(Bodies& bodies, Vector2 position) {
    bodies.push_back(
        std::make_unique<QuadTreeBodyWithId>(position, static_cast<int32_t>(bodies.size())));
    return bodies.back().get();
}

// Takes only the first `size` entries, because the buffer may be longer than its contents. The
// copy also outlasts the next query, which refills the list.
std::vector<const IQuadTreeBody*> Listed(const BetterList<IQuadTreeBody*>& list) {
    return {list.buffer.begin(), list.buffer.begin() + list.size};
}

// The cast holds only for trees filled with bodies from Make.
std::vector<int32_t> Ids(const BetterList<IQuadTreeBody*>& list) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < list.size; ++i)
        ids.push_back(static_cast<const QuadTreeBodyWithId*>(list[i])->id);
    return ids;
}

// The 16 entries of m03 = a, everything else 0: tells matrices apart.
Matrix4x4 Tagged(float a) {
    Matrix4x4 m;
    m.m03 = a;
    return m;
}

// --- reference: the query rules written out independently ------------------

bool Overlaps(Rect node, Rect query) {
    // The comparisons are strict, so sharing an edge is no overlap. A rectangle of no size still
    // meets a node when it lies inside: at (10, 10) it passes for the node 0 to 50, at (50, 50) it
    // doesn't.
    return query.x + query.width > node.x && query.x < node.x + node.width &&
           query.y + query.height > node.y && query.y < node.y + node.height;
}

// The distances are measured from the node's centre, so by symmetry one corner stands for all
// four. For the node 0 to 50 and the point (-3, -4), dx is 28 and dy 29, which leaves 3 and 4 past
// the corner: radius 5 reaches it exactly, since 9 + 16 = 25, and 4.99 doesn't.
bool MeetsCircle(Rect node, Vector2 c, float r) {
    const float hw = node.width * 0.5f, hh = node.height * 0.5f;
    const float dx = std::fabs(c.x - (node.x + hw)), dy = std::fabs(c.y - (node.y + hh));
    if (dx > hw + r || dy > hh + r) return false;
    if (dx <= hw || dy <= hh) return true;
    const double ex = dx - hw, ey = dy - hh;
    return ex * ex + ey * ey <= static_cast<double>(r) * r;
}

using Reaches = std::function<bool(const QuadTree&)>;

// Depth-first over the children in order A..D; leaves give all their bodies.
void Reference(const QuadTree& node, const Reaches& reaches,
               std::vector<const IQuadTreeBody*>& out) {
    // A leaf gives its bodies without being tested itself, because the test is made by the parent
    // before going down. A root without children therefore answers all queries in full.
    if (node.isLeaf()) {
        const auto& held = node.bodies();
        out.insert(out.end(), held.buffer.begin(), held.buffer.begin() + held.size);
        return;
    }
    for (int32_t i = 0; i < 4; ++i)
        if (reaches(*node.child(i))) Reference(*node.child(i), reaches, out);
}

// Maps each body to its leaf and counts the entries seen. A body held by two leaves would
// overwrite its map entry but be counted twice, so callers compare both numbers.
void LeavesOf(const QuadTree& node, std::unordered_map<const IQuadTreeBody*, const QuadTree*>& leaf,
              int32_t& bodyCount) {
    if (!node.isLeaf()) {
        // Splitting hands the bodies down, so an inner node must be left with none.
        EXPECT_EQ(node.bodies().size, 0);
        for (int32_t i = 0; i < 4; ++i) LeavesOf(*node.child(i), leaf, bodyCount);
        return;
    }
    // A leaf over its limit is at the depth limit.
    if (node.bodies().size > node.maxBodiesPerNode()) {
        EXPECT_EQ(node.curLevel(), node.maxLevel());
    }
    for (int32_t i = 0; i < node.bodies().size; ++i) {
        leaf[node.bodies()[i]] = &node;
        ++bodyCount;
    }
}

// A complete tree of depth d has 4^d leaves, the number the splice tests compare with.
int32_t CountLeaves(const QuadTree& node) {
    if (node.isLeaf()) return 1;
    int32_t n = 0;
    for (int32_t i = 0; i < 4; ++i) n += CountLeaves(*node.child(i));
    return n;
}

// --- edge cases --------------------------------------------------------------

TEST(QuadTreeTest, ALeafSplitsAtTheFirstBodyOverItsLimitAndHandsItsBodiesDown) {
    Bodies bodies;
    QuadTree tree({0, 0, 100, 100}, 6, 7);
    const Vector2 spots[] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}, {20, 20}, {70, 80}, {30, 40}};
    for (int i = 0; i < 6; ++i) tree.AddBody(Make(bodies, spots[i]), false);
    EXPECT_TRUE(tree.isLeaf());
    EXPECT_EQ(tree.bodies().size, 6);
    // The limit of 6 may be reached but not passed, so the seventh body causes the split. Bodies
    // 0, 4 and 6 lie in the lower left quarter, 1 in the lower right, 2 and 5 in the upper right
    // and 3 in the upper left.
    tree.AddBody(Make(bodies, spots[6]), false);
    ASSERT_FALSE(tree.isLeaf());
    EXPECT_EQ(tree.bodies().size, 0);
    // Moved from the last to the first: quadrant lists in reverse order.
    const std::vector<int32_t> expected[] = {{6, 4, 0}, {1}, {5, 2}, {3}};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Ids(tree.child(i)->bodies()), expected[i]) << "child " << i;
        EXPECT_EQ(tree.child(i)->curLevel(), 1);
        EXPECT_EQ(tree.child(i)->parent(), &tree);
    }
    EXPECT_EQ(tree.child(0)->bounds(), (Rect{0, 0, 50, 50}));
    EXPECT_EQ(tree.child(1)->bounds(), (Rect{50, 0, 50, 50}));
    EXPECT_EQ(tree.child(2)->bounds(), (Rect{50, 50, 50, 50}));
    EXPECT_EQ(tree.child(3)->bounds(), (Rect{0, 50, 50, 50}));
}

TEST(QuadTreeTest, PointsOnMidlinesGoLeftAndDown) {
    struct Case {
        Vector2 point;
        int32_t child;
    };
    // Only the comparison with the midlines picks the child, and a value equal to the midline
    // counts as the lower side. Points outside the root are therefore filed as well: (500, -1) is
    // right and low, so it goes to child 1.
    const Case cases[] = {{{50, 50}, 0},         {{50.01f, 50}, 1}, {{50, 50.01f}, 3},
                          {{50.01f, 50.01f}, 2}, {{-5, -5}, 0},     {{500, 500}, 2},
                          {{500, -1}, 1}};
    for (const Case& c : cases) {
        Bodies bodies;
        QuadTree tree({0, 0, 100, 100}, 6, 3);
        // The forced split hands this single body down at once, although the limit is 6.
        tree.AddBody(Make(bodies, c.point), true);
        ASSERT_FALSE(tree.isLeaf());
        EXPECT_EQ(tree.child(c.child)->bodies().size, 1)
            << c.point.x << "," << c.point.y << " into " << c.child;
    }
}

TEST(QuadTreeTest, ForceSliceSplitsTheReceivingLeafOnceOnly) {
    Bodies bodies;
    QuadTree tree({0, 0, 100, 100}, 6, 5);
    tree.AddBody(Make(bodies, {10, 10}), false);
    // The forced split works on the leaf that receives the body: the root splits and both bodies
    // land in child 0, which stays a leaf. The next forced body goes down to child 0 and splits
    // that, so one insertion adds one level here.
    tree.AddBody(Make(bodies, {20, 20}), true);
    ASSERT_FALSE(tree.isLeaf());
    EXPECT_TRUE(tree.child(0)->isLeaf()) << "handed-down bodies force nothing";
    EXPECT_EQ(tree.child(0)->bodies().size, 2);
    tree.AddBody(Make(bodies, {30, 30}), true);
    EXPECT_FALSE(tree.child(0)->isLeaf());
}

TEST(QuadTreeTest, DepthLimitZeroNeverSplits) {
    Bodies bodies;
    QuadTree tree({0, 0, 10, 10}, 1, 0);
    tree.SpliceToMaxDepthLevel();
    EXPECT_TRUE(tree.isLeaf());
    // Neither the force flag nor a count far over the limit of 1 may split a node at the depth
    // limit, so the leaf simply grows.
    for (int i = 0; i < 20; ++i) tree.AddBody(Make(bodies, {1, 1}), true);
    EXPECT_TRUE(tree.isLeaf());
    EXPECT_EQ(tree.bodies().size, 20);
}

TEST(QuadTreeTest, ARootLeafAnswersAllItsBodiesToAnyQuery) {
    Bodies bodies;
    QuadTree tree({0, 0, 10, 10}, 6, 4);
    for (int i = 0; i < 3; ++i) tree.AddBody(Make(bodies, {float(i), 1}), false);
    // With four bodies under a limit of 6 the root stays a leaf, so not even a far-off query is
    // tested against its bounds.
    tree.AddBody(Make(bodies, {50, 50}), false);  // outside the root
    const std::vector<int32_t> all{0, 1, 2, 3};
    EXPECT_EQ(Ids(tree.GetBodies(Rect{1000, 1000, 1, 1})), all);
    EXPECT_EQ(Ids(tree.GetBodies(Vector2{-500, 0}, 0.5f)), all);
    EXPECT_EQ(Ids(tree.GetBodies(Rect{0, 0, 0, 0})), all);
}

TEST(QuadTreeTest, RectanglesThatOnlyTouchAChildDoNotReachIt) {
    Bodies bodies;
    QuadTree tree({0, 0, 100, 100}, 6, 1);
    tree.SpliceToMaxDepthLevel();
    const Vector2 spots[] = {{25, 25}, {75, 25}, {75, 75}, {25, 75}};
    for (const Vector2 p : spots) tree.AddBody(Make(bodies, p), false);
    struct Case {
        Rect query;
        std::vector<int32_t> ids;
    };
    // Leaves are given out whole, without a test of the single bodies: the narrow rectangle across
    // the midline returns bodies 0 and 1 although it contains neither.
    const Case cases[] = {
        {{0, 0, 50, 50}, {0}},           // ends on A's edges: B, C and D only touched
        {{50, 50, 10, 10}, {2}},         // starts on C's corner
        {{49.9f, 0, 0.2f, 10}, {0, 1}},  // crosses the midline
        {{-10, 0, 10, 100}, {}},         // touches the root's left edge
        {{0, 100, 100, 5}, {}},          // touches the top edge
        {{10, 10, 0, 0}, {0}},           // a point inside A
        {{50, 50, 0, 0}, {}},            // a point on the centre meets no child strictly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.query.x << "," << c.query.y << " " << c.query.width
                                        << "x" << c.query.height);
        EXPECT_EQ(Ids(tree.GetBodies(c.query)), c.ids);
        // Despite its name, ContainsRect answers whether the two overlap, by the same strict rule
        // as the query.
        EXPECT_EQ(tree.child(0)->ContainsRect(c.query), Overlaps({0, 0, 50, 50}, c.query));
    }
}

TEST(QuadTreeTest, ACircleOffACornerReachesTheChildOnlyWhenTheCornerIsWithinTheRadius) {
    Bodies bodies;
    QuadTree tree({0, 0, 100, 100}, 6, 1);
    tree.SpliceToMaxDepthLevel();
    const Vector2 spots[] = {{25, 25}, {75, 25}, {75, 75}, {25, 75}};
    for (const Vector2 p : spots) tree.AddBody(Make(bodies, p), false);
    // (-3, -4) lies 5 from A's corner (0, 0).
    struct Case {
        Vector2 center;
        float radius;
        std::vector<int32_t> ids;
    };
    // Circles count touching as meeting, unlike rectangles: radius 0 on the centre reaches all
    // four children, where a rectangle of no size reached none. The circle at (60, -10) with
    // radius 10 touches the lower edge of B but lies 10 and 10 away from A's nearest corner, too
    // far for A.
    const Case cases[] = {
        {{-3, -4}, 5, {0}},    {{-3, -4}, 4.99f, {}},       {{-3, 10}, 3, {0}},
        {{-3, 10}, 2.99f, {}}, {{50, 50}, 0, {0, 1, 2, 3}}, {{103, 104}, 5, {2}},
        {{60, -10}, 10, {1}},  {{50, -10}, 10, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.center.x << "," << c.center.y << " r " << c.radius);
        EXPECT_EQ(Ids(tree.GetBodies(c.center, c.radius)), c.ids);
    }
    EXPECT_TRUE(tree.ContainsCircle({-3, -4}, 5));
    EXPECT_FALSE(tree.ContainsCircle({-3, -4}, 4.99f));
}

TEST(QuadTreeTest, AddBodyAndCheckIdSkipsAnIdAndTypeAlreadyInTheLeaf) {
    QuadTree tree({0, 0, 100, 100}, 2, 3);
    std::vector<std::unique_ptr<QuadTreeBodyWithIdAndType>> bodies;
    auto add = [&](Vector2 p, int32_t id, int32_t type) {
        bodies.push_back(std::make_unique<QuadTreeBodyWithIdAndType>(p, id, type));
        tree.AddBodyAndCheckId(bodies.back().get(), false);
    };
    add({10, 10}, 1, 0);
    add({20, 20}, 1, 1);  // other type
    // The limit is 2, so a third stored body would have split the leaf; that it stays a leaf shows
    // the duplicate was skipped.
    add({15, 15}, 1, 0);  // same leaf, same id and type: skipped, no split
    EXPECT_TRUE(tree.isLeaf());
    EXPECT_EQ(tree.bodies().size, 2);
    add({90, 90}, 2, 0);  // splits
    // The check covers only the leaf that receives the body, so the same id and type can be held
    // once more in another quarter.
    add({80, 80}, 1, 0);  // same id and type, other leaf: kept
    ASSERT_FALSE(tree.isLeaf());
    const auto& found = tree.GetBodies(Rect{0, 0, 100, 100});
    EXPECT_EQ(found.size, 4);
    // The split moved bodies from last to first, so 1 stands before 0 in the first child.
    // bodies[2] is owned here but was refused by the tree.
    EXPECT_EQ(Listed(found), (std::vector<const IQuadTreeBody*>{bodies[1].get(), bodies[0].get(),
                                                                bodies[3].get(), bodies[4].get()}));
}

TEST(QuadTreeTest, GetBodiesRefillsTheSameListEachCall) {
    Bodies bodies;
    QuadTree tree({0, 0, 100, 100}, 1, 2);
    tree.AddBody(Make(bodies, {10, 10}), false);
    tree.AddBody(Make(bodies, {90, 90}), false);
    auto& first = tree.GetBodies(Rect{0, 0, 20, 20});
    EXPECT_EQ(Ids(first), (std::vector<int32_t>{0}));
    // This is the length of the allocated buffer, not the number of bodies found, which is why
    // callers must go by `size`.
    EXPECT_EQ(first.buffer.size(), 64u);
    auto& second = tree.GetBodies(Vector2{90, 90}, 1);
    EXPECT_EQ(&first, &second);
    // `first` now shows the second result as well, being a reference to the same list.
    EXPECT_EQ(Ids(first), (std::vector<int32_t>{1}));
}

TEST(QuadTreeTest, SpliceMakesACompleteTreeThatLaterInsertionsNeverSplit) {
    Bodies bodies;
    QuadTree tree({0, 0, 64, 64}, 1, 3);
    tree.SpliceToMaxDepthLevel();
    EXPECT_EQ(CountLeaves(tree), 64);
    // The leaf is over its limit of 1 and the split is forced, but it already lies at depth 3, so
    // the 64 leaves stay.
    for (int i = 0; i < 5; ++i) tree.AddBody(Make(bodies, {1, 1}), true);
    EXPECT_EQ(CountLeaves(tree), 64);
    const QuadTree* leaf = &tree;
    while (!leaf->isLeaf()) leaf = leaf->child(0);
    EXPECT_EQ(leaf->curLevel(), 3);
    // Three halvings of 64 give a side of 8.
    EXPECT_EQ(leaf->bounds(), (Rect{0, 0, 8, 8}));
    EXPECT_EQ(leaf->bodies().size, 5);
}

TEST(QuadTreeTest, SpliceAfterBodiesKeepsThemAndBoundsItsDepth) {
    Bodies bodies;
    QuadTree tree({0, 0, 64, 64}, 2, 3);
    for (int i = 0; i < 12; ++i)
        tree.AddBody(Make(bodies, {float(i * 5 + 1), float(60 - i * 5)}), false);
    // The bodies lie on a falling diagonal and have split the tree unevenly. The splice has to
    // divide only what is still shallow, hand the bodies down and end with the same 4^3 leaves as
    // on an empty tree.
    tree.SpliceToMaxDepthLevel();
    EXPECT_EQ(CountLeaves(tree), 64);
    EXPECT_EQ(tree.GetBodies(Rect{0, 0, 64, 64}).size, 12);

    // Such a depth is allowed for a tree that grows by insertion but not for a splice, which would
    // create the whole tree at once. The refusal comes before any split, so the root is still a
    // leaf.
    QuadTree deep({0, 0, 64, 64}, 2, QuadTree::kMaxSpliceLevel + 1);
    EXPECT_THROW(deep.SpliceToMaxDepthLevel(), std::invalid_argument);
    EXPECT_TRUE(deep.isLeaf());
    EXPECT_THROW(QuadTree({0, 0, 1, 1}, 2, QuadTree::kMaxLevelLimit + 1), std::invalid_argument);
    // Repeated points split down to the deepest allowed level and stop.
    QuadTree limit({0, 0, 64, 64}, 1, QuadTree::kMaxLevelLimit);
    // Equal points fall into the same child at every split, so a limit of 1 can't be met and only
    // the depth limit ends the splitting.
    for (int i = 0; i < 3; ++i) limit.AddBody(Make(bodies, {7, 7}), false);
    EXPECT_EQ(limit.GetBodies(Vector2{7, 7}, 1).size, 3);
}

TEST(QuadTreeTest, PooledNodesTakeTheParentsLimitsAndNewNodesFollowWhenThePoolIsUsedUp) {
    Bodies bodies;
    QuadTree small({0, 0, 10, 10}, 2, 9);
    small.AddBody(Make(bodies, {1, 1}), true);
    // Children have to take both limits from their parent when they are handed out, whatever
    // limits the node had before.
    EXPECT_EQ(small.child(0)->maxLevel(), 9);
    EXPECT_EQ(small.child(0)->maxBodiesPerNode(), 2);
    // 4 + 16 + ... + 4^5 = 1364 nodes: more than the pool ever holds.
    QuadTree big({0, 0, 1024, 1024}, 6, 5);
    big.SpliceToMaxDepthLevel();
    EXPECT_EQ(QuadTree::QuadTreePool::pooledCount(), 0);
    EXPECT_EQ(CountLeaves(big), 1024);
    // Made while `big` still holds its nodes and the pool is empty, so these children must be new
    // ones. They need the same set-up as pooled ones: level 1 and the parent's limit of 4.
    QuadTree after({0, 0, 10, 10}, 3, 4);
    after.AddBody(Make(bodies, {9, 9}), true);
    ASSERT_FALSE(after.isLeaf());
    EXPECT_EQ(after.child(2)->curLevel(), 1);
    EXPECT_EQ(after.child(2)->maxLevel(), 4);
    EXPECT_EQ(after.child(2)->bodies().size, 1);
    EXPECT_THROW(QuadTree::QuadTreePool::GetQuadTree({}, nullptr), std::invalid_argument);
}

TEST(QuadTreeTest, GetBodiesExtAppendsTheFoundPlacementsInQueryOrder) {
    std::vector<std::unique_ptr<SceneTrimQuadTreeBody>> trims;
    std::vector<std::unique_ptr<ShadowQuadTreeBody>> shadows;
    // Both trees get bodies at the same points in the same order with the same limits, so they
    // split alike and one query order serves to check both.
    QuadTree trimTree({0, 0, 100, 100}, 1, 3), shadowTree({0, 0, 100, 100}, 1, 3);
    for (int i = 0; i < 20; ++i) {
        // 37 and 53 share no factor with 100, so the twenty points have distinct x and distinct y
        // values and spread over many leaves.
        const Vector2 p{float((i * 37) % 100), float((i * 53) % 100)};
        trims.push_back(std::make_unique<SceneTrimQuadTreeBody>(Tagged(float(i)), p, i * 0.5f));
        shadows.push_back(std::make_unique<ShadowQuadTreeBody>(Tagged(float(i)), p));
        trimTree.AddBody(trims.back().get(), false);
        shadowTree.AddBody(shadows.back().get(), false);
    }
    const Rect view{10, 20, 40, 30};
    BetterList<Matrix4x4> matrices(2), shadowMatrices;
    BetterList<float> texIndices;
    matrices.Add(Tagged(-1));  // the caller's lists are appended to
    trimTree.GetBodiesExt(view, matrices, texIndices);
    shadowTree.GetBodiesExt(view, shadowMatrices);
    const auto& found = trimTree.GetBodies(view);
    ASSERT_GT(found.size, 0);
    ASSERT_EQ(matrices.size, found.size + 1);
    ASSERT_EQ(texIndices.size, found.size);
    ASSERT_EQ(shadowMatrices.size, found.size);
    for (int32_t i = 0; i < found.size; ++i) {
        const auto* body = static_cast<const SceneTrimQuadTreeBody*>(found[i]);
        // Shifted by one because the caller's own matrix still occupies the first place;
        // texIndices began empty and isn't shifted.
        EXPECT_EQ(matrices[i + 1], body->DrawMatrix);
        EXPECT_EQ(texIndices[i], body->texIndex);
        EXPECT_EQ(shadowMatrices[i], body->DrawMatrix);
    }
    // A tree of other bodies cannot be drawn from.
    EXPECT_THROW(shadowTree.GetBodiesExt(view, matrices, texIndices), std::invalid_argument);
    // Each overload expects one type of body, so the mismatch is refused in both directions.
    EXPECT_THROW(trimTree.GetBodiesExt(view, shadowMatrices), std::invalid_argument);
}

TEST(QuadTreeTest, NullBodiesAreIgnored) {
    // With a limit of 0 and a forced split a real body would have split the root twice over, so
    // the remaining leaf shows that null stops before either rule.
    QuadTree tree({0, 0, 10, 10}, 0, 3);
    tree.AddBody(nullptr, true);
    tree.AddBodyAndCheckId(nullptr, true);
    EXPECT_TRUE(tree.isLeaf());
    EXPECT_EQ(tree.bodies().size, 0);
}

// --- property test against a brute-force oracle ------------------------------

// Root bounds, positions and queries are whole numbers or multiples of 1/64,
// so every node edge and midline is exact in float and the oracle's strict
// and closed comparisons mean what they say.
class Random {
public:
    // One seed fixes the whole sequence of a trial, so the order of the draws is part of the test
    // data: an added draw changes all that follow it.
    explicit Random(uint32_t seed) : engine_(seed) {}
    int32_t Int(int32_t lo, int32_t hi) { return std::uniform_int_distribution(lo, hi)(engine_); }
    // Draws a whole number of 64ths, both ends included: from 0 to 0.5 there are 33 possible
    // values.
    float Fine(float lo, float hi) {
        return static_cast<float>(
                   Int(static_cast<int32_t>(lo * 64), static_cast<int32_t>(hi * 64))) /
               64.0f;
    }
    bool Chance(int32_t percent) { return Int(1, 100) <= percent; }

private:
    std::mt19937 engine_;
};

// A midline of the root at some depth: x + width * k / 2^level.
float Midline(Random& random, float start, float length, int32_t level) {
    // Both ends are included, so the outer edges occur too: length 100 at level 2 gives 0, 25, 50,
    // 75 or 100 past the start. With whole starts and lengths up to 4096 and levels up to 8, the
    // sums fit a float's 24 bits exactly.
    const int32_t parts = 1 << level;
    return start + length * static_cast<float>(random.Int(0, parts)) / static_cast<float>(parts);
}

Vector2 RandomPoint(Random& random, Rect root, int32_t depth) {
    // Of ten kinds, two give points outside the root, two put x on a midline or edge and six give
    // points within it.
    const int32_t kind = random.Int(0, 9);
    const float mx = root.width * 0.5f, my = root.height * 0.5f;
    if (kind <= 1)  // outside the root
        return {random.Fine(root.x - mx, root.xMax() + mx),
                random.Fine(root.yMax(), root.yMax() + my)};
    if (kind <= 3) {  // on a midline or an edge
        // Level 0 gives only the two outer edges, which is what a tree of depth 0 gets.
        const int32_t level = random.Int(0, std::max(depth, 0));
        return {Midline(random, root.x, root.width, level),
                random.Chance(50) ? Midline(random, root.y, root.height, level)
                                  : random.Fine(root.y, root.yMax())};
    }
    return {random.Fine(root.x, root.xMax()), random.Fine(root.y, root.yMax())};
}

// Edges count as inside. Bodies beyond them are filed in a leaf whose bounds don't cover them, so
// a query around such a body may rightly miss it.
bool InsideRoot(Rect root, Vector2 p) {
    return p.x >= root.x && p.x <= root.xMax() && p.y >= root.y && p.y <= root.yMax();
}

// Totals over all trials, so that the test can't pass by checking nothing.
struct Checked {
    int32_t queries = 0;
    int32_t returned = 0;
};

// Compares one result with the reference, then checks it without the reference: no body twice,
// each returned leaf reached through its ancestors, and no body missing that lies inside both the
// query and the root. Bodies outside the query are allowed, since leaves are returned whole.
void CheckQuery(QuadTree& tree, const Reaches& reaches, const std::function<bool(Vector2)>& inside,
                const std::vector<std::unique_ptr<SceneTrimQuadTreeBody>>& bodies,
                const std::unordered_map<const IQuadTreeBody*, const QuadTree*>& leafOf,
                BetterList<IQuadTreeBody*>& found, Checked& checked) {
    // Copied because `found` is the list the next query fills again.
    const std::vector<const IQuadTreeBody*> got = Listed(found);
    std::vector<const IQuadTreeBody*> expected;
    Reference(tree, reaches, expected);
    ASSERT_EQ(got, expected) << "content and order of the naive reference";

    const std::set<const IQuadTreeBody*> unique(got.begin(), got.end());
    ASSERT_EQ(unique.size(), got.size()) << "a body returned twice";
    for (const IQuadTreeBody* body : got) {
        // `at` throws for a body that no leaf holds, so a foreign pointer in the result can't slip
        // through.
        const QuadTree* leaf = leafOf.at(body);
        // The leaf and its ancestors below the root all meet the query.
        for (const QuadTree* node = leaf; node->parent() != nullptr; node = node->parent())
            ASSERT_TRUE(reaches(*node));
    }
    const Rect root = tree.bounds();
    for (const auto& body : bodies) {
        if (!InsideRoot(root, body->position) || !inside(body->position)) continue;
        ASSERT_TRUE(unique.count(body.get()))
            << "missed body at " << body->position.x << "," << body->position.y;
    }
    // A failed ASSERT returns from this helper only, so the count rises only after all checks have
    // passed, and the final total also shows that no query was cut short.
    ++checked.queries;
    checked.returned += found.size;
}

TEST(QuadTreeTest, QueriesMatchABruteForceOracleAndANaiveReference) {
    Checked checked;
    for (uint32_t trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        // The seed follows from the trial number, so the trace of a failure is enough to repeat it
        // with the same standard library. The unsigned product wraps by definition.
        Random random(trial * 2654435761u + 17);
        const Rect root{static_cast<float>(random.Int(-1000, 1000)),
                        static_cast<float>(random.Int(-1000, 1000)),
                        static_cast<float>(random.Int(1, 4096)),
                        static_cast<float>(random.Int(1, 4096))};
        const int32_t depth = random.Int(0, 8);
        // 0 is included: then a single body already passes the limit, and leaves divide down to
        // the full depth.
        const int32_t limit = random.Int(0, 10);
        QuadTree tree(root, limit, depth);
        // Depth 5 means 1024 leaves; at depth 8 a splice would make 65536 and slow down the
        // trials.
        if (depth <= 5 && random.Chance(30)) tree.SpliceToMaxDepthLevel();

        std::vector<std::unique_ptr<SceneTrimQuadTreeBody>> bodies;
        const int32_t count = random.Int(0, 400);
        for (int32_t i = 0; i < count; ++i) {
            // About one body in ten repeats an earlier position, which drives leaves over their
            // limit at full depth. The test for an empty vector comes first, so the range 0 to i -
            // 1 is never drawn with i = 0.
            const Vector2 p = !bodies.empty() && random.Chance(10)
                                  ? bodies[static_cast<std::size_t>(random.Int(0, i - 1))]->position
                                  : RandomPoint(random, root, depth);
            bodies.push_back(
                std::make_unique<SceneTrimQuadTreeBody>(Tagged(float(i)), p, float(i)));
            tree.AddBody(bodies.back().get(), random.Chance(5));
        }

        std::unordered_map<const IQuadTreeBody*, const QuadTree*> leafOf;
        int32_t held = 0;
        LeavesOf(tree, leafOf, held);
        // The count and the map's size together exclude both a lost body and one held twice.
        ASSERT_EQ(held, count) << "every body in exactly one leaf";
        ASSERT_EQ(leafOf.size(), bodies.size());

        for (int32_t q = 0; q < 20; ++q) {
            // Nearly a third of the starts lie exactly on a midline, where a strict and a closed
            // comparison give different answers.
            const float x0 = random.Chance(30)
                                 ? Midline(random, root.x, root.width, random.Int(0, 4))
                                 : random.Fine(root.x - 100, root.xMax());
            const float y0 = random.Chance(30)
                                 ? Midline(random, root.y, root.height, random.Int(0, 4))
                                 : random.Fine(root.y - 100, root.yMax());
            const Rect rect{x0, y0, random.Fine(0, root.width * 0.6f),
                            random.Fine(0, root.height * 0.6f)};
            BetterList<IQuadTreeBody*>& byRect = tree.GetBodies(rect);
            CheckQuery(
                tree, [&](const QuadTree& n) { return Overlaps(n.bounds(), rect); },
                [&](Vector2 p) {
                    // Strict, like the node rule: a body on the rectangle's edge may sit in a leaf
                    // that is only touched, and such a leaf isn't reached.
                    return p.x > rect.x && p.x < rect.xMax() && p.y > rect.y && p.y < rect.yMax();
                },
                bodies, leafOf, byRect, checked);

            BetterList<Orvel::Matrix4x4> matrices;
            BetterList<float> texIndices;
            // Compared with byRect before the circle query below refills that list.
            tree.GetBodiesExt(rect, matrices, texIndices);
            ASSERT_EQ(matrices.size, byRect.size);
            for (int32_t i = 0; i < byRect.size; ++i)
                ASSERT_EQ(matrices[i],
                          static_cast<const SceneTrimQuadTreeBody*>(byRect[i])->DrawMatrix);

            const Vector2 c{random.Fine(root.x - 50, root.xMax() + 50),
                            random.Fine(root.y - 50, root.yMax() + 50)};
            // Some circles have radius 0 and so reach just the leaves that contain or touch their
            // centre.
            const float r = random.Chance(10) ? 0.0f : random.Fine(0, root.width * 0.4f);
            BetterList<IQuadTreeBody*>& byCircle = tree.GetBodies(c, r);
            CheckQuery(
                tree, [&](const QuadTree& n) { return MeetsCircle(n.bounds(), c, r); },
                [&](Vector2 p) {
                    // Closed, like the node rule for circles, and computed in double so that
                    // squaring doesn't round a body across the boundary.
                    const double dx = p.x - c.x, dy = p.y - c.y;
                    return dx * dx + dy * dy <= static_cast<double>(r) * r;
                },
                bodies, leafOf, byCircle, checked);
        }
    }
    // Twenty rounds with one rectangle and one circle each make 40 checked queries per trial.
    EXPECT_EQ(checked.queries, 300 * 40);
    EXPECT_GT(checked.returned, 0);
}

}  // namespace
