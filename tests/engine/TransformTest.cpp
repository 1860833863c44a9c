/*
 * Checks the maths behind transforms and then the transform hierarchy itself. The first tests
 * cover quaternions, Euler angles and rectangles alone; the later ones build small hierarchies
 * with Make and compare world values, parenting, lookup and active state. A point passes through
 * scale, then rotation, then translation at each level on its way to world space, and the inverse
 * undoes these in the opposite order.
 */
#include <cmath>

#include "EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Transform.h"

using namespace Orvel;

namespace {

// The tolerance is absolute and applies to each component, so tests with large coordinates or long
// chains of operations pass a wider one.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Compares by angle because q and -q are the same rotation, which a comparison of components would
// reject.
void ExpectSameRotation(Quaternion a, Quaternion b) {
    EXPECT_LT(Quaternion::Angle(a, b), 0.01f);
}

// Parents without keeping the world pose, so the new object's local values are left as created.
Transform* Make(const char* name, Transform* parent = nullptr) {
    Transform* t = GameObject::Create(name)->transform();
    if (parent) t->SetParent(parent, false);
    return t;
}

}  // namespace

TEST(MathTest, QuaternionRotatesVectors) {
    ExpectNear(Quaternion::AngleAxis(90, Vector3::up()) * Vector3{1, 0, 0}, {0, 0, -1});
    ExpectNear(Quaternion::AngleAxis(90, Vector3::forward()) * Vector3{1, 0, 0}, {0, 1, 0});
    ExpectNear(Quaternion::AngleAxis(90, {0, 0, 5}) * Vector3{1, 0, 0},
               {0, 1, 0});  // axis normalised
    const Quaternion q = Quaternion::Euler(30, 60, 10);
    // The inverse has to bring back the exact vector, not just its direction or length.
    ExpectNear(Quaternion::Inverse(q) * (q * Vector3{1, 2, 3}), {1, 2, 3});
    ExpectSameRotation(q * Quaternion::Inverse(q), Quaternion::identity());
}

TEST(MathTest, EulerAnglesRoundTrip) {
    // With X at 90 or 270 the Y and Z turns share an axis, so many angle triples give one
    // rotation. The loop therefore compares rotations; the angles themselves are compared only for
    // a triple away from that case.
    for (const Vector3 e : {Vector3{0, 0, 0}, Vector3{10, 20, 30}, Vector3{80, 350, 5},
                            Vector3{300, 45, 200}, Vector3{90, 30, 0}, Vector3{270, 120, 0}}) {
        const Quaternion q = Quaternion::Euler(e);
        ExpectSameRotation(Quaternion::Euler(q.eulerAngles()), q);
    }
    ExpectNear(Quaternion::Euler(10, 20, 30).eulerAngles(), {10, 20, 30}, 1e-3f);
    // Z first, then X, then Y.
    const Quaternion composed = Quaternion::AngleAxis(20, Vector3::up()) *
                                Quaternion::AngleAxis(10, Vector3::right()) *
                                Quaternion::AngleAxis(30, Vector3::forward());
    ExpectSameRotation(Quaternion::Euler(10, 20, 30), composed);
}

TEST(MathTest, RectContainsMinEdgesOnly) {
    // The right and top limits, x = 10 and y = 5, are outside, so two rectangles that touch do not
    // both contain a point on the shared edge.
    const Rect r{0, 0, 10, 5};
    EXPECT_TRUE(r.Contains({0, 0}));
    EXPECT_TRUE(r.Contains({9.99f, 4.99f}));
    EXPECT_FALSE(r.Contains({10, 2}));
    EXPECT_FALSE(r.Contains({2, 5}));
    EXPECT_EQ(r.center(), (Vector2{5, 2.5f}));
}

using TransformTest = EngineTest;

TEST_F(TransformTest, WorldValuesComposeScaleRotationTranslation) {
    Transform* parent = Make("parent");
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalRotation(Quaternion::AngleAxis(90, Vector3::up()));
    parent->SetLocalScale({2, 2, 2});
    Transform* child = Make("child", parent);
    child->SetLocalPosition({1, 0, 0});

    // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2) and moved by (10, 0, 0), giving (10,
    // 0, -2).
    ExpectNear(child->position(), {10, 0, -2});
    ExpectNear(parent->TransformPoint({0, 0, 1}), {12, 0, 0});
    ExpectNear(parent->InverseTransformPoint({10, 0, -2}), {1, 0, 0});
    ExpectNear(child->lossyScale(), {2, 2, 2});
    ExpectSameRotation(child->rotation(), parent->rotation());

    child->SetPosition({0, 0, 0});
    // Going back, the world origin is (-10, 0, 0) from the parent; undoing the turn gives (0, 0,
    // -10) and undoing the scale (0, 0, -5).
    ExpectNear(child->localPosition(), {0, 0, -5});
    ExpectNear(child->position(), {0, 0, 0});
}

// A rotation below a non-uniform scale skews space, which one combined position, rotation and
// scale cannot express. The round trip therefore needs each level to be undone in turn.
TEST_F(TransformTest, InverseTransformPointUndoesNonUniformScaleDeepInTheChain) {
    Transform* a = Make("a");
    a->SetLocalPosition({1, 2, 3});
    a->SetLocalRotation(Quaternion::Euler(10, 40, 70));
    a->SetLocalScale({1, 3, 0.5f});
    Transform* b = Make("b", a);
    b->SetLocalPosition({-4, 0, 2});
    b->SetLocalRotation(Quaternion::Euler(45, 0, 10));
    b->SetLocalScale({2, 1, 1});
    for (const Vector3 p : {Vector3{0, 0, 0}, Vector3{1, -2, 5}, Vector3{100, 3, -7}})
        ExpectNear(b->InverseTransformPoint(b->TransformPoint(p)), p, 1e-3f);
}

TEST_F(TransformTest, SetParentKeepsWorldValuesOrLocalOnes) {
    Transform* parent = Make("parent");
    parent->SetLocalPosition({5, 5, 5});
    parent->SetLocalRotation(Quaternion::AngleAxis(45, Vector3::forward()));
    parent->SetLocalScale({2, 2, 2});
    Transform* t = Make("t");
    t->SetLocalPosition({1, 2, 3});
    t->SetLocalScale({4, 4, 4});

    // Keeping the world pose means new local values: under a parent of scale 2, a world scale of 4
    // needs a local scale of 2.
    t->SetParent(parent);
    ExpectNear(t->position(), {1, 2, 3});
    ExpectNear(t->lossyScale(), {4, 4, 4});
    ExpectSameRotation(t->rotation(), Quaternion::identity());

    t->SetParent(nullptr, false);
    // Here the local values are kept instead, and without a parent they are the world values.
    ExpectNear(t->position(), t->localPosition());
    t->SetLocalPosition({1, 0, 0});
    t->SetParent(parent, false);
    ExpectNear(t->localPosition(), {1, 0, 0});
}

TEST_F(TransformTest, ParentCyclesAreRefused) {
    Transform* a = Make("a");
    Transform* b = Make("b", a);
    Transform* c = Make("c", b);
    // c lies two levels below a, so this would close a loop, and walks up to the root, such as
    // root() below, would not end. The next line tries the shortest loop. Both are refused with
    // one logged error each.
    a->SetParent(c);
    a->SetParent(a);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(c->root(), a);
    EXPECT_EQ(log.errors().size(), 2u);
}

TEST_F(TransformTest, ChildrenFindAndSiblingIndex) {
    Transform* root = Make("root");
    Transform* a = Make("a", root);
    Transform* b = Make("b", root);
    // The inner call runs first, as an argument, and puts "mid" under b before "deep" goes under
    // it.
    Transform* deep = Make("deep", Make("mid", b));
    EXPECT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->GetChild(1), b);
    EXPECT_THROW(root->GetChild(2), std::out_of_range);
    EXPECT_THROW(root->GetChild(-1), std::out_of_range);
    EXPECT_EQ(b->GetSiblingIndex(), 1);
    EXPECT_EQ(root->GetSiblingIndex(), 0);

    struct Case {
        const char* path;
        Transform* found;
    };
    // Find follows a path of direct children from its start, so "deep" alone fails from the root
    // object. An empty path or a trailing slash gives null, not the transform reached so far.
    for (const Case c : {Case{"a", a}, Case{"b/mid/deep", deep}, Case{"b/missing", nullptr},
                         Case{"", nullptr}, Case{"b/", nullptr}, Case{"deep", nullptr}})
        EXPECT_EQ(root->Find(c.path), c.found) << c.path;

    // Unlike Transform::Find, this looks through the scene: a bare name matches at any depth, and
    // a path starts at a root object, with or without a leading slash.
    EXPECT_EQ(GameObject::Find("deep"), deep->gameObject());
    EXPECT_EQ(GameObject::Find("root/b/mid/deep"), deep->gameObject());
    EXPECT_EQ(GameObject::Find("/root/a"), a->gameObject());
    // Switching off b is enough to hide "deep", because activity is judged through its ancestors.
    b->gameObject()->SetActive(false);
    EXPECT_EQ(GameObject::Find("deep"), nullptr);  // only active objects
    EXPECT_TRUE(a->IsChildOf(root));
    EXPECT_FALSE(root->IsChildOf(a));
}

TEST_F(TransformTest, ReparentingUnderAnInactiveObjectDeactivates) {
    Transform* off = Make("off");
    off->gameObject()->SetActive(false);
    Transform* t = Make("t");
    t->SetParent(off);
    // Only the inherited state changes. The object's own switch stays on, so it becomes active
    // again once it leaves the inactive parent.
    EXPECT_FALSE(t->gameObject()->activeInHierarchy());
    t->SetParent(nullptr);
    EXPECT_TRUE(t->gameObject()->activeInHierarchy());
}
