/*
 * Keeps pointers to point bodies in the leaves of a four-way tree and answers circle and rectangle
 * queries with the contents of whole leaves. Insertion walks down to a leaf, appends there and may
 * split it, which takes four nodes from a shared static pool and passes the bodies on by the same
 * quadrant rule. The queries share one depth-first walk and differ in the node test and in what
 * they do with a leaf's bodies. GetBodies refills a list kept by the queried node, while
 * GetBodiesExt appends to the caller's lists.
 */
#include "worldmap/QuadTree.h"

#include <cmath>
#include <deque>
#include <span>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace {

using Orvel::Rect;
using Orvel::Vector2;

using LeafBodies = std::span<IQuadTreeBody* const>;

std::deque<std::unique_ptr<QuadTree>>& NodePool() {
    static std::deque<std::unique_ptr<QuadTree>> pool;
    static bool filled = false;
    // The flag, not emptiness, decides the filling: once all 1024 nodes are handed out the pool
    // stays empty and GetQuadTree allocates instead.
    if (!filled) {
        filled = true;
        for (int32_t i = 0; i < QuadTree::QuadTreePool::_maxPoolCount; ++i)
            pool.push_back(
                std::make_unique<QuadTree>(Rect{}, QuadTree::QuadTreePool::_defaultMaxBodiesPerNode,
                                           QuadTree::QuadTreePool::_defaultMaxLevel));
    }
    return pool;
}

// The body as the kind a drawing query needs; the classes are final, so the
// type comparison is exact.
template <class Body>
const Body& As(const IQuadTreeBody* body) {
    // typeid on the dereferenced pointer gives the dynamic type, so the static_cast below is
    // exact. Null never gets here, because both insertion methods drop null bodies.
    if (typeid(*body) != typeid(Body))
        throw std::invalid_argument(std::string("QuadTree::GetBodiesExt: a body is not a ") +
                                    typeid(Body).name());
    return static_cast<const Body&>(*body);
}

// Room for n more elements; answers the first free slot. The caller fills
// the slots, then adds n to size, so a throw midway appends nothing.
template <class T>
T* FreeSlots(BetterList<T>& list, int32_t n) {
    // buffer.size() is the room and list.size the part in use: with 64 slots, 60 used and n = 5,
    // growth to 65 is requested. The returned pointer holds only until the list grows again, so
    // callers fetch it anew for each leaf.
    if (static_cast<int64_t>(list.buffer.size()) < static_cast<int64_t>(list.size) + n)
        list.AllocateMore(list.size + n);
    return list.buffer.data() + list.size;
}

}  // namespace

QuadTree* QuadTree::QuadTreePool::GetQuadTree(Rect bounds, QuadTree* parent) {
    if (parent == nullptr) throw std::invalid_argument("QuadTreePool::GetQuadTree: no parent");
    std::deque<std::unique_ptr<QuadTree>>& pool = NodePool();
    QuadTree* node = nullptr;
    if (pool.empty()) {
        node = new QuadTree(bounds, parent->_maxBodiesPerNode, parent->_maxLevel);
    } else {
        // Ownership leaves the unique_ptr before the slot is popped; popping first would destroy
        // the node. The bounds and both limits still hold the pool's defaults and must be
        // overwritten.
        node = pool.front().release();
        pool.pop_front();
        node->_bounds = bounds;
        node->_maxBodiesPerNode = parent->_maxBodiesPerNode;
        node->_maxLevel = parent->_maxLevel;
    }
    node->_parent = parent;
    node->_curLevel = parent->_curLevel + 1;
    return node;
}

// Asking for the count is itself a first use and fills the pool.
int32_t QuadTree::QuadTreePool::pooledCount() {
    return static_cast<int32_t>(NodePool().size());
}

QuadTree::QuadTree(Rect bounds, int32_t maxBodiesPerNode, int32_t maxLevel)
    : _bounds(bounds), _maxBodiesPerNode(maxBodiesPerNode), _maxLevel(maxLevel) {
    // Only the upper end is checked. With maxLevel 0 or less the root already counts as deepest,
    // so it stays a single leaf however many bodies it gets.
    if (maxLevel > kMaxLevelLimit)
        throw std::invalid_argument("QuadTree: depth limit " + std::to_string(maxLevel) +
                                    " above " + std::to_string(kMaxLevelLimit));
}

// Children go recursively through their unique_ptrs and do not return to the pool; the bodies are
// left alone.
QuadTree::~QuadTree() = default;

const QuadTree* QuadTree::child(int32_t index) const {
    return ChildAt(index);
}

QuadTree* QuadTree::ChildAt(int32_t index) const {
    switch (index) {
        case 0:
            return _childA.get();
        case 1:
            return _childB.get();
        case 2:
            return _childC.get();
        case 3:
            return _childD.get();
        default:
            return nullptr;
    }
}

// Both comparisons are strict, which sends midline points left or down: in a 100 by 100 square at
// the origin, (50, 75) is not right but is upper, so it gets 3. Points outside the bounds get a
// quadrant too.
int32_t QuadTree::QuadrantOf(Rect bounds, Vector2 point) {
    const bool right = point.x > bounds.x + bounds.width * 0.5f;
    const bool upper = point.y > bounds.y + bounds.height * 0.5f;
    if (upper) return right ? 2 : 3;
    return right ? 1 : 0;
}

// Must mirror QuadrantOf's numbering, where 1 and 2 are the right half and 2 and 3 the upper half.
// Quadrant 2 of a 100 by 100 square at the origin is {50, 50, 50, 50}.
Rect QuadTree::ChildBounds(Rect bounds, int32_t quadrant) {
    const float w = bounds.width * 0.5f, h = bounds.height * 0.5f;
    const bool right = quadrant == 1 || quadrant == 2;
    const bool upper = quadrant >= 2;
    return {right ? bounds.x + w : bounds.x, upper ? bounds.y + h : bounds.y, w, h};
}

QuadTree* QuadTree::ChildOf(Vector2 point) const {
    return ChildAt(QuadrantOf(_bounds, point));
}

QuadTree* QuadTree::LeafOf(Vector2 point) {
    QuadTree* node = this;
    while (!node->isLeaf()) node = node->ChildOf(point);
    return node;
}

// All four children must exist before the first body moves, since ChildOf may pick any of them.
// Bodies move through AddBody, so a child that receives more than its limit splits in turn, down
// to _maxLevel at the deepest.
void QuadTree::Split(bool forceSlice) {
    _childA.reset(QuadTreePool::GetQuadTree(ChildBounds(_bounds, 0), this));
    _childB.reset(QuadTreePool::GetQuadTree(ChildBounds(_bounds, 1), this));
    _childC.reset(QuadTreePool::GetQuadTree(ChildBounds(_bounds, 2), this));
    _childD.reset(QuadTreePool::GetQuadTree(ChildBounds(_bounds, 3), this));
    // Going from the back removes the last element each time and keeps the lower indices valid.
    // The children therefore receive the bodies in reverse order.
    for (int32_t i = _bodies.size - 1; i >= 0; --i) {
        IQuadTreeBody* body = _bodies.buffer[static_cast<std::size_t>(i)];
        ChildOf(body->Position())->AddBody(body, forceSlice);
        _bodies.RemoveAt(i);
    }
    // A node with children holds no bodies: its array is of more use in the
    // pool, where the next growing leaf takes it.
    _bodies.Trim();
}

// The body is appended before the test so that a split carries it down with the others. With a
// limit of 6 the seventh body triggers the split; at _maxLevel the leaf just keeps growing.
void QuadTree::AddToLeaf(QuadTree* leaf, IQuadTreeBody* body, bool forceSlice) {
    leaf->_bodies.Add(body);
    if (leaf->_curLevel >= leaf->_maxLevel) return;
    // Passing false confines a forced split to this leaf; its children divide further only when
    // over the limit.
    if (forceSlice || leaf->_bodies.size > leaf->_maxBodiesPerNode) leaf->Split(false);
}

// The position is read here and again when a leaf splits, but never by a query, so a body moved
// after insertion is still found through its old leaf.
void QuadTree::AddBody(IQuadTreeBody* body, bool forceSlice) {
    if (body == nullptr) return;
    AddToLeaf(LeafOf(body->Position()), body, forceSlice);
}

// The duplicate check scans the receiving leaf only. The same id and type at a position in another
// leaf is added there as well, which lets one placement be registered in several leaves.
void QuadTree::AddBodyAndCheckId(QuadTreeBodyWithIdAndType* body, bool forceSlice) {
    if (body == nullptr) return;
    QuadTree* leaf = LeafOf(body->Position());
    const BetterList<IQuadTreeBody*>& held = leaf->_bodies;
    for (int32_t i = 0; i < held.size; ++i) {
        const IQuadTreeBody* other = held.buffer[static_cast<std::size_t>(i)];
        if (typeid(*other) != typeid(QuadTreeBodyWithIdAndType)) continue;
        const auto& same = static_cast<const QuadTreeBodyWithIdAndType&>(*other);
        if (same.id == body->id && same.type == body->type) return;
    }
    AddToLeaf(leaf, body, forceSlice);
}

void QuadTree::SpliceToMaxDepthLevel() {
    // Checked before any split, because Splice has no bound of its own: 10 levels already make
    // 4^10 = 1,048,576 leaves.
    if (_maxLevel - _curLevel > kMaxSpliceLevel)
        throw std::invalid_argument(
            "QuadTree::SpliceToMaxDepthLevel: " + std::to_string(_maxLevel - _curLevel) +
            " levels to split, at most " + std::to_string(kMaxSpliceLevel));
    Splice();
}

void QuadTree::Splice() {
    QuadTree* node = this;
    while (node->_curLevel < node->_maxLevel) {
        // A node split already keeps its children (and the bodies in them).
        if (node->isLeaf()) node->Split(false);
        // Three children are handled by recursion and the fourth by the loop. Moving bodies in
        // Split may already have divided a child, hence the leaf test on each round.
        node->_childA->Splice();
        node->_childB->Splice();
        node->_childC->Splice();
        node = node->_childD.get();
    }
}

bool QuadTree::ContainsCircle(Vector2 center, float radius) const {
    const float hw = _bounds.width * 0.5f, hh = _bounds.height * 0.5f;
    const float dx = std::fabs(center.x - (_bounds.x + hw));
    const float dy = std::fabs(center.y - (_bounds.y + hh));
    // First the bounds widened by the radius reject far circles. A centre level with the rectangle
    // on either axis then meets it; otherwise the nearest corner decides. For a 10 by 10 node at
    // the origin, centre (13, 14) and radius 5, the corner offsets are 3 and 4, and 9 + 16 <= 25
    // holds.
    if (dx > hw + radius || dy > hh + radius) return false;
    if (dx <= hw || dy <= hh) return true;
    // Squared in double, where even the largest float does not overflow.
    const double cx = static_cast<double>(dx - hw), cy = static_cast<double>(dy - hh);
    const double r = radius;
    return cx * cx + cy * cy <= r * r;
}

bool QuadTree::ContainsRect(Rect rect) const {
    return rect.xMax() > _bounds.xMin() && rect.xMin() < _bounds.xMax() &&
           rect.yMax() > _bounds.yMin() && rect.yMin() < _bounds.yMax();
}

// Depth-first in child order A, B, C, D; the node it is called on is not
// tested, every reached leaf hands over all its bodies.
template <class Reaches, class Take>
void QuadTree::Collect(const Reaches& reaches, Take& take) const {
    const QuadTree* node = this;
    // If the root was never split, the loop is skipped and all its bodies are handed over,
    // whatever the query.
    while (!node->isLeaf()) {
        if (reaches(*node->_childA)) node->_childA->Collect(reaches, take);
        if (reaches(*node->_childB)) node->_childB->Collect(reaches, take);
        if (reaches(*node->_childC)) node->_childC->Collect(reaches, take);
        if (!reaches(*node->_childD)) return;
        node = node->_childD.get();
    }
    const BetterList<IQuadTreeBody*>& held = node->_bodies;
    if (held.size > 0) take(LeafBodies(held.buffer.data(), static_cast<std::size_t>(held.size)));
}

// Only the node that is queried fills its list; the walk through its descendants appends to that
// same one.
BetterList<IQuadTreeBody*>& QuadTree::ClearedCache() {
    if (_entCache.buffer.empty()) _entCache = BetterList<IQuadTreeBody*>(64);
    _entCache.Clear();
    return _entCache;
}

BetterList<IQuadTreeBody*>& QuadTree::GetBodies(Vector2 point, float radius) {
    BetterList<IQuadTreeBody*>& found = ClearedCache();
    auto take = [&found](LeafBodies leaf) {
        found.AddRange(leaf, static_cast<int32_t>(leaf.size()));
    };
    Collect([&](const QuadTree& node) { return node.ContainsCircle(point, radius); }, take);
    return found;
}

BetterList<IQuadTreeBody*>& QuadTree::GetBodies(Rect rect) {
    BetterList<IQuadTreeBody*>& found = ClearedCache();
    auto take = [&found](LeafBodies leaf) {
        found.AddRange(leaf, static_cast<int32_t>(leaf.size()));
    };
    Collect([&](const QuadTree& node) { return node.ContainsRect(rect); }, take);
    return found;
}

void QuadTree::GetBodiesExt(Rect viewRect, BetterList<Orvel::Matrix4x4>& bods,
                            BetterList<float>& texIndexList) {
    // Room for a whole leaf first, then plain stores: a culling copies tens of
    // thousands of matrices, and a capacity test per element shows.
    auto take = [&](LeafBodies leaf) {
        const int32_t n = static_cast<int32_t>(leaf.size());
        Orvel::Matrix4x4* matrices = FreeSlots(bods, n);
        float* indices = FreeSlots(texIndexList, n);
        for (int32_t i = 0; i < n; ++i) {
            const auto& placement = As<SceneTrimQuadTreeBody>(leaf[static_cast<std::size_t>(i)]);
            matrices[i] = placement.DrawMatrix;
            indices[i] = placement.texIndex;
        }
        // Sizes rise only after the whole leaf is converted. If As throws, this leaf adds nothing,
        // but leaves taken earlier stay in the lists. Equal sizes on entry are needed for matrix
        // and index to share a position.
        bods.size += n;
        texIndexList.size += n;
    };
    Collect([&](const QuadTree& node) { return node.ContainsRect(viewRect); }, take);
}

void QuadTree::GetBodiesExt(Rect viewRect, BetterList<Orvel::Matrix4x4>& bods) {
    auto take = [&](LeafBodies leaf) {
        const int32_t n = static_cast<int32_t>(leaf.size());
        Orvel::Matrix4x4* matrices = FreeSlots(bods, n);
        for (int32_t i = 0; i < n; ++i)
            matrices[i] = As<ShadowQuadTreeBody>(leaf[static_cast<std::size_t>(i)]).DrawMatrix;
        bods.size += n;
    };
    Collect([&](const QuadTree& node) { return node.ContainsRect(viewRect); }, take);
}
