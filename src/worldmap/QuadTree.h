#pragma once
// The world map's spatial index: a tree of axis-aligned rectangles over the
// ground plane (x, and world z as the rectangle's y) whose leaves hold point
// bodies. A leaf splits into four when it holds more than maxBodiesPerNode
// bodies, down to maxLevel; a tree can also be split to its full depth before
// bodies are added. Bodies are never removed. Queries return whole leaves:
// every body of every leaf the rectangle or circle reaches, in depth-first
// child order, without testing single bodies.
//
// Children: A lower-left, B lower-right, C upper-right, D upper-left (lower
// meaning smaller y). A point on a midline belongs to the left or lower
// child; a body outside the root goes to the nearest quadrant and is found
// only when its leaf is reached.
//
// The tree owns its nodes, not its bodies: the user keeps them alive, at
// stable addresses, as long as the tree. Nodes come from QuadTreePool. Main
// thread only.
#include <cstdint>
#include <memory>

#include "engine/Math.h"
#include "engine/Matrix4x4.h"
#include "worldmap/BetterList.h"
#include "worldmap/IQuadTreeBody.h"
#include "worldmap/QuadTreeBodies.h"

class QuadTree {
public:
    // Deeper trees would only split float-sized cells further; pre-splitting
    // makes 4^maxLevel leaves, so it is bounded far tighter.
    static constexpr int32_t kMaxLevelLimit = 32;
    static constexpr int32_t kMaxSpliceLevel = 10;

    // The static pool that child nodes come from.
    struct QuadTreePool {
        static constexpr int32_t _maxPoolCount = 1024;
        static constexpr int32_t _defaultMaxBodiesPerNode = 6;
        static constexpr int32_t _defaultMaxLevel = 6;

        // A child node of parent over bounds, limits taken from the parent and
        // level = parent's + 1: the first pooled node, or a new one once the
        // pool (1024 nodes, made on first use) is used up. The caller owns it.
        // std::invalid_argument for a null parent.
        static QuadTree* GetQuadTree(Orvel::Rect bounds, QuadTree* parent);
        // Nodes still pooled (1024 before first use).
        static int32_t pooledCount();
    };

    // A root at level 0. std::invalid_argument when maxLevel exceeds
    // kMaxLevelLimit.
    QuadTree(Orvel::Rect bounds, int32_t maxBodiesPerNode, int32_t maxLevel);
    ~QuadTree();
    QuadTree(const QuadTree&) = delete;
    QuadTree& operator=(const QuadTree&) = delete;

    // Splits the tree completely down to maxLevel, so that later insertions
    // never split. Bodies already added move to their leaves; existing
    // children are kept. std::invalid_argument, with nothing changed, when
    // maxLevel exceeds kMaxSpliceLevel.
    void SpliceToMaxDepthLevel();

    // Inserts body into the leaf of its position; the leaf splits once when it
    // holds more than the limit, or (forceSlice) even below it, unless it is
    // at maxLevel. A null body is ignored.
    void AddBody(IQuadTreeBody* body, bool forceSlice);
    // As AddBody, unless the receiving leaf already holds a body of the same
    // id and type (then nothing changes).
    void AddBodyAndCheckId(QuadTreeBodyWithIdAndType* body, bool forceSlice);

    // Every body of every leaf the circle or rectangle reaches. The list
    // belongs to the tree and is refilled by its next GetBodies call.
    BetterList<IQuadTreeBody*>& GetBodies(Orvel::Vector2 point, float radius);
    BetterList<IQuadTreeBody*>& GetBodies(Orvel::Rect rect);

    // Whether the circle meets this node's bounds (edges included).
    bool ContainsCircle(Orvel::Vector2 center, float radius) const;
    // Whether rect overlaps this node's bounds; rectangles that only touch
    // do not.
    bool ContainsRect(Orvel::Rect rect) const;

    // Rectangle queries that append each found body's DrawMatrix (and
    // texIndex, keeping the lists parallel) to the caller's lists. The bodies
    // must be SceneTrimQuadTreeBody, respectively ShadowQuadTreeBody; another
    // kind throws std::invalid_argument.
    void GetBodiesExt(Orvel::Rect viewRect, BetterList<Orvel::Matrix4x4>& bods,
                      BetterList<float>& texIndexList);
    void GetBodiesExt(Orvel::Rect viewRect, BetterList<Orvel::Matrix4x4>& bods);

    // Read-only view of the node, for tools and tests.
    Orvel::Rect bounds() const { return _bounds; }
    const QuadTree* parent() const { return _parent; }
    int32_t curLevel() const { return _curLevel; }
    int32_t maxLevel() const { return _maxLevel; }
    int32_t maxBodiesPerNode() const { return _maxBodiesPerNode; }
    bool isLeaf() const { return _childA == nullptr; }
    // 0 = A, 1 = B, 2 = C, 3 = D; null in a leaf or for another index.
    const QuadTree* child(int32_t index) const;
    const BetterList<IQuadTreeBody*>& bodies() const { return _bodies; }

    // The quadrant rule, for code that must place bodies the way the tree
    // will: 0 = A, 1 = B, 2 = C, 3 = D for point within bounds, and the
    // bounds of that child.
    static int32_t QuadrantOf(Orvel::Rect bounds, Orvel::Vector2 point);
    static Orvel::Rect ChildBounds(Orvel::Rect bounds, int32_t quadrant);

private:
    QuadTree* _parent = nullptr;
    Orvel::Rect _bounds;
    BetterList<IQuadTreeBody*> _bodies;
    int32_t _maxBodiesPerNode = 0;
    int32_t _maxLevel = 0;
    int32_t _curLevel = 0;
    std::unique_ptr<QuadTree> _childA, _childB, _childC, _childD;
    BetterList<IQuadTreeBody*> _entCache;

    QuadTree* LeafOf(Orvel::Vector2 point);
    QuadTree* ChildOf(Orvel::Vector2 point) const;
    QuadTree* ChildAt(int32_t index) const;
    void Split(bool forceSlice);
    void Splice();
    void AddToLeaf(QuadTree* leaf, IQuadTreeBody* body, bool forceSlice);
    BetterList<IQuadTreeBody*>& ClearedCache();

    template <class Reaches, class Take>
    void Collect(const Reaches& reaches, Take& take) const;
};
