/*
 * Checks how children are reordered under one parent and when that parent hears about it. The
 * fixture makes four children with one-letter names, so an order can be written and compared as a
 * string such as "bcad", and a watcher on the parent counts the notifications.
 */
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

using namespace Orvel;

namespace {

class ChildrenWatcher : public Behaviour {
public:
    void OnTransformChildrenChanged() override { ++changes; }
    int changes = 0;
};

class TransformSiblingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        parent = GameObject::Create("P")->transform();
        for (const char* name : {"a", "b", "c", "d"})
            GameObject::Create(name)->transform()->SetParent(parent, false);
        // Added after the children are attached, so that attaching them is not counted and tests
        // start from zero changes.
        watcher = parent->gameObject()->AddComponent<ChildrenWatcher>();
    }
    std::string Order() const {
        std::string order;
        for (const Transform* child : parent->children()) order += child->GetName();
        return order;
    }
    // Callers use the result without a null check, so the name must be that of an existing child.
    Transform* Child(const char* name) const { return parent->Find(name); }

    Transform* parent = nullptr;
    ChildrenWatcher* watcher = nullptr;
};

// The value -100 selects SetAsLastSibling instead of an index, so the table can still use another
// negative number, -5, for clamping.
struct SiblingCase {
    const char* child;
    int32_t index;  // -100: last sibling
    const char* order;
};

TEST_F(TransformSiblingTest, MovesAmongTheSiblingsWithTheIndexClamped) {
    // The index is the place the child ends up in. Moving a to 2 takes it out, leaving bcd, and
    // puts it back as bcad. With four children 99 is clamped to 3 and -5 to 0.
    const std::vector<SiblingCase> cases{
        {"a", 2, "bcad"},  {"d", 0, "dabc"},  {"b", 1, "abcd"},
        {"c", 99, "abdc"}, {"c", -5, "cabd"}, {"a", -100, "bcda"},
    };
    for (const SiblingCase& c : cases) {
        // Back to a, b, c, d.
        for (const char* name : {"a", "b", "c", "d"}) Child(name)->SetAsLastSibling();
        // Sending a, b, c and d to the end in turn works from any start: bcad becomes bcda, cdab,
        // dabc and then abcd.
        ASSERT_EQ(Order(), "abcd");
        if (c.index == -100)
            Child(c.child)->SetAsLastSibling();
        else
            Child(c.child)->SetSiblingIndex(c.index);
        EXPECT_EQ(Order(), c.order) << c.child << " to " << c.index;
        // The letter's position in the expected string is its index: a in "bcad" gives 2.
        EXPECT_EQ(Child(c.child)->GetSiblingIndex(),
                  static_cast<int32_t>(std::string(c.order).find(c.child[0])));
    }
}

TEST_F(TransformSiblingTest, OnlyARealMoveTellsTheParent) {
    Child("b")->SetSiblingIndex(1);  // already there
    EXPECT_EQ(watcher->changes, 0);
    Child("b")->SetAsFirstSibling();
    EXPECT_EQ(Order(), "bacd");
    EXPECT_EQ(watcher->changes, 1);
}

TEST_F(TransformSiblingTest, ARootObjectStaysWhereItIs) {
    Transform* root = GameObject::Create("root")->transform();
    // Compared with its earlier value, so the test assumes nothing about which index a root object
    // has.
    const int32_t before = root->GetSiblingIndex();
    root->SetSiblingIndex(0);
    root->SetAsLastSibling();
    EXPECT_EQ(root->GetSiblingIndex(), before);
}

}  // namespace
