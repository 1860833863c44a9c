/*
 * Checks when objects are destroyed, what goes with them and what Refs show afterwards. Destroy
 * marks an object and the end of a frame, or a later one if delayed, carries it out, whereas
 * DestroyImmediate takes effect at once but leaves the memory until the frame ends. Watched
 * components write their callbacks into a shared Events record, which the tests compare after
 * running frames. Refs are used wherever an object may be gone, since a raw pointer must not be
 * followed after that frame.
 */
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"

using namespace Orvel;

namespace {

// Lives outside the components, so the counts and the order can still be read once the components
// are gone.
struct Events {
    int disabled = 0;
    int destroyed = 0;
    std::vector<std::string> order;
};

// Holds a reference, so the Events must outlive the component, including the engine reset in
// TearDown.
class Watched : public Behaviour {
public:
    explicit Watched(Events& e) : e_(e) {}
    void OnDisable() override {
        ++e_.disabled;
        e_.order.push_back("disable:" + GetName());
    }
    void OnDestroy() override {
        ++e_.destroyed;
        e_.order.push_back("destroy:" + GetName());
    }

private:
    Events& e_;
};

// Reports into the test: its own memory is gone after the frame.
struct DestroyReport {
    bool usableAfterDestroy = false;
    int lateUpdates = 0;
};

class SelfDestroyer : public Behaviour {
public:
    explicit SelfDestroyer(DestroyReport& r) : r_(r) {}
    void Update() override {
        Destroy(gameObject());
        Destroy(gameObject());  // twice: still one destruction
        // Evaluated right after both Destroy calls: the object must not yet count as null and must
        // still find this very component.
        r_.usableAfterDestroy =
            !IsNull(gameObject()) && gameObject()->GetComponent<SelfDestroyer>() == this;
    }
    // Runs later in the frame of the Destroy call, so a count of one shows that the doomed object
    // finishes that frame.
    void LateUpdate() override { ++r_.lateUpdates; }

private:
    DestroyReport& r_;
};

// Builds root > child > grandchild with one Watched on each and returns the root; all three report
// into the same Events.
GameObject* Tree(Events& e) {
    auto* root = GameObject::Create("root");
    root->AddComponent<Watched>(e);
    auto* child = GameObject::Create("child");
    child->transform()->SetParent(root->transform());
    child->AddComponent<Watched>(e);
    auto* grandchild = GameObject::Create("grandchild");
    grandchild->transform()->SetParent(child->transform());
    grandchild->AddComponent<Watched>(e);
    return root;
}

}  // namespace

class Destruction : public EngineTest {
protected:
    Events e;  // outlives the objects the fixture's reset destroys
};

TEST_F(Destruction, DestroyInUpdateKeepsTheObjectUntilTheEndOfTheFrame) {
    auto* obj = GameObject::Create("doomed");
    DestroyReport report;
    // The Refs are taken before the frame, because afterwards the raw pointers lead to released
    // memory.
    Ref<SelfDestroyer> componentRef(obj->AddComponent<SelfDestroyer>(report));
    obj->AddComponent<Watched>(e);
    Ref<GameObject> ref(obj);
    Ref<Transform> transformRef(obj->transform());

    Frames(1);
    EXPECT_TRUE(report.usableAfterDestroy);
    EXPECT_EQ(report.lateUpdates, 1);
    EXPECT_TRUE(ref.IsNull());
    EXPECT_TRUE(transformRef.IsNull());
    EXPECT_TRUE(componentRef.IsNull());
    EXPECT_EQ(e.destroyed, 1);
    EXPECT_EQ(e.disabled, 1);
    EXPECT_EQ(GameObject::Find("doomed"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);
    // A second frame would expose a request still waiting in the queue, such as the one from the
    // second Destroy call.
    Frames(1);
    EXPECT_EQ(e.destroyed, 1);
}

TEST_F(Destruction, ChildrenAndComponentsGoWithTheObject) {
    auto* root = Tree(e);
    Ref<GameObject> child(root->transform()->GetChild(0)->gameObject());
    Ref<GameObject> grandchild(child->transform()->GetChild(0)->gameObject());
    Ref<Watched> grandchildWatch(grandchild->GetComponent<Watched>());

    Object::DestroyImmediate(root);
    // The Refs turn null as soon as DestroyImmediate returns, with no frame in between.
    EXPECT_TRUE(child.IsNull());
    EXPECT_TRUE(grandchild.IsNull());
    EXPECT_TRUE(grandchildWatch.IsNull());
    // Every OnDisable before any OnDestroy, parents first.
    const std::vector<std::string> expected = {"disable:root",       "disable:child",
                                               "disable:grandchild", "destroy:root",
                                               "destroy:child",      "destroy:grandchild"};
    EXPECT_EQ(e.order, expected);
    Frames(1);
}

TEST_F(Destruction, DestroyingAChildDetachesItFromItsParent) {
    auto* root = Tree(e);
    Transform* child = root->transform()->GetChild(0);
    Object::Destroy(child->gameObject());
    // The child stays attached until the frame ends, so code running later in the same frame still
    // sees it.
    EXPECT_EQ(root->transform()->childCount(), 1);
    Frames(1);
    EXPECT_EQ(root->transform()->childCount(), 0);
    // Two are destroyed, the child and the grandchild below it; the root's own component is
    // untouched.
    EXPECT_EQ(e.destroyed, 2);
    EXPECT_FALSE(root->IsDestroyed());
}

TEST_F(Destruction, DestroyingAComponentLeavesTheObject) {
    auto* obj = GameObject::Create("o");
    auto* w = obj->AddComponent<Watched>(e);
    Object::Destroy(w);
    EXPECT_EQ(obj->GetComponent<Watched>(), w);
    Frames(1);
    EXPECT_EQ(obj->GetComponent<Watched>(), nullptr);
    EXPECT_EQ(e.destroyed, 1);
    EXPECT_FALSE(obj->IsDestroyed());
}

TEST_F(Destruction, DelayedDestroyWaitsForScaledTime) {
    auto* obj = GameObject::Create("later");
    Ref<GameObject> ref(obj);
    Object::Destroy(obj, 0.25f);
    // Frames last 0.1 s at a time scale of 1, so two reach 0.2 s, short of the 0.25 s delay, and
    // the third passes it at 0.3 s.
    Frames(2);
    EXPECT_FALSE(ref.IsNull());
    Frames(1);
    EXPECT_TRUE(ref.IsNull());
}

TEST_F(Destruction, TransformCannotBeDestroyedAlone) {
    auto* obj = GameObject::Create("kept");
    Object::Destroy(obj->transform());
    Object::DestroyImmediate(obj->transform());
    Frames(1);
    EXPECT_FALSE(obj->IsDestroyed());
    // Both calls are refused with one logged error each and without an exception.
    EXPECT_EQ(log.errors().size(), 2u);
}

TEST_F(Destruction, NullAndDestroyedObjectsAreIgnored) {
    Object::Destroy(nullptr);
    Object::DestroyImmediate(nullptr);
    auto* obj = GameObject::Create("o");
    Object::DestroyImmediate(obj);
    Object::Destroy(obj);  // memory still there until the end of the frame
    Object::DestroyImmediate(obj);
    Frames(1);
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(Destruction, OnDestroyMayDestroyOthersButNotAdoptChildren) {
    // Runs destruction from within a destruction: it takes another object along, names its own
    // object again and tries to hang a new object below the dying one.
    struct Cascade : Behaviour {
        GameObject* other = nullptr;
        void OnDestroy() override {
            DestroyImmediate(other);
            DestroyImmediate(gameObject());  // already going: ignored
            GameObject::Create("born while dying")->transform()->SetParent(transform());
        }
    };
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b");
    b->AddComponent<Watched>(e);
    a->AddComponent<Cascade>()->other = b;
    Object::DestroyImmediate(a);
    EXPECT_TRUE(b->IsDestroyed());
    // The nested call destroys b completely before it returns, and b's component is told once.
    EXPECT_EQ(e.destroyed, 1);
    // A dying object takes no new children: the newcomer stays a root.
    EXPECT_TRUE(log.HasError("is destroyed"));
    Frames(1);
    EXPECT_NE(GameObject::Find("born while dying"), nullptr);
    // Both a and b are gone, so the newcomer is the one root left.
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 1);
}

TEST_F(Destruction, RefsAndInstanceIds) {
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b");
    EXPECT_NE(a->GetInstanceID(), b->GetInstanceID());
    EXPECT_NE(a->GetInstanceID(), a->transform()->GetInstanceID());
    // The transform of b is made last, so its id serves as the mark that later ids must exceed,
    // even across a reset.
    const int32_t lastId = b->transform()->GetInstanceID();

    Ref<GameObject> ra(a), ra2(a), rb(b), none;
    // A Ref to a derived type converts to one of its base and still compares equal to the
    // original.
    Ref<Object> asObject = ra;
    EXPECT_TRUE(ra == ra2);
    EXPECT_FALSE(ra == rb);
    EXPECT_TRUE(asObject == ra);
    EXPECT_TRUE(none.IsNull());
    EXPECT_FALSE(static_cast<bool>(none));
    // Following an empty Ref throws instead of reading through null, and a Ref whose object was
    // destroyed does the same below.
    EXPECT_THROW(none->GetName(), std::logic_error);

    Object::DestroyImmediate(a);
    // A Ref to a destroyed object equals one that was never set, so comparing with an empty Ref
    // also detects destruction.
    EXPECT_TRUE(ra == none);
    EXPECT_TRUE(IsNull(ra));
    EXPECT_THROW(ra->GetName(), std::logic_error);

    Engine::Reset();
    EXPECT_TRUE(rb.IsNull());
    EXPECT_GT(GameObject::Create("c")->GetInstanceID(), lastId);  // never reused
}

TEST_F(Destruction, AddComponentOnADestroyedObjectThrows) {
    auto* obj = GameObject::Create("o");
    Object::DestroyImmediate(obj);
    EXPECT_THROW(obj->AddComponent<Watched>(e), std::logic_error);
    // Ends the frame so that the memory of the destroyed object is released.
    Frames(1);
}
