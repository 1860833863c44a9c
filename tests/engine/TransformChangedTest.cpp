/*
 * Checks which transforms get their "has changed" flag set by a move, turn, scale or reparenting.
 * The fixture builds a small hierarchy and clears the flags; a test makes one change and compares
 * the flags with what it expects. A change travels down to descendants and not up to parents or
 * across to siblings.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

using namespace Orvel;

namespace {

// The members are public because the lambdas in the case table reach them through a reference to
// this base class, which protected access would not allow from a derived test.
class TransformChangedTest : public EngineTest {
public:
    // grand -> parent -> child, plus a sibling of the parent; all cleared.
    void SetUp() override {
        // Also called again by the table test for each row, so it overwrites the pointers with a
        // fresh hierarchy and relies on nothing from the previous one.
        EngineTest::SetUp();
        grand = GameObject::Create("grand")->transform();
        parent = GameObject::Create("parent")->transform();
        child = GameObject::Create("child")->transform();
        sibling = GameObject::Create("sibling")->transform();
        other = GameObject::Create("other")->transform();
        parent->SetParent(grand);
        child->SetParent(parent);
        sibling->SetParent(grand);
        // Must come last: creating and parenting the objects above sets the flags too.
        for (Transform* t : {grand, parent, child, sibling, other}) t->SetHasChanged(false);
    }

    Transform *grand, *parent, *child, *sibling, *other;
};

TEST_F(TransformChangedTest, NewTransformsStartChanged) {
    EXPECT_TRUE(GameObject::Create("new")->transform()->hasChanged());
}

TEST_F(TransformChangedTest, AChangeMarksTheTransformAndItsDescendantsOnly) {
    struct Case {
        const char* what;
        // Takes the fixture as an argument, so the pointers are read when the change runs.
        // Captured pointers would still name the objects from before the row's SetUp.
        std::function<void(TransformChangedTest&)> change;
        bool grand, parent, child, sibling;
    };
    // The flag reports that a setter ran, not that a value differs: writing the zero position
    // again still marks parent and child. Moving grand marks four transforms, moving the sibling
    // just itself.
    const Case cases[] = {
        {"local position",
         [](auto& t) {
             t.parent->SetLocalPosition({1, 0, 0});
         },
         false, true, true, false},
        {"same value again", [](auto& t) { t.parent->SetLocalPosition({}); }, false, true, true,
         false},
        {"local rotation",
         [](auto& t) {
             t.parent->SetLocalEulerAngles({0, 30, 0});
         },
         false, true, true, false},
        {"local scale",
         [](auto& t) {
             t.child->SetLocalScale({2, 2, 2});
         },
         false, false, true, false},
        {"world position",
         [](auto& t) {
             t.grand->SetPosition({0, 5, 0});
         },
         true, true, true, true},
        {"world rotation", [](auto& t) { t.sibling->SetRotation(Quaternion::Euler(0, 0, 9)); },
         false, false, false, true},
        {"new parent", [](auto& t) { t.parent->SetParent(t.other); }, false, true, true, false},
        {"to the root", [](auto& t) { t.child->SetParent(nullptr, false); }, false, false, true,
         false},
    };
    for (const auto& c : cases) {
        // A new hierarchy per row, since some rows reparent and flags stay set until cleared.
        SetUp();
        c.change(*this);
        EXPECT_EQ(grand->hasChanged(), c.grand) << c.what;
        EXPECT_EQ(parent->hasChanged(), c.parent) << c.what;
        EXPECT_EQ(child->hasChanged(), c.child) << c.what;
        EXPECT_EQ(sibling->hasChanged(), c.sibling) << c.what;
        // Holds for the "new parent" row too: gaining a child does not mark the new parent.
        EXPECT_FALSE(other->hasChanged()) << c.what;
    }
}

TEST_F(TransformChangedTest, ClearingIsPerTransformAndReadsDoNotSetIt) {
    grand->SetLocalPosition({1, 2, 3});
    child->SetHasChanged(false);
    EXPECT_FALSE(child->hasChanged());
    EXPECT_TRUE(parent->hasChanged());
    (void)child->position();
    (void)child->localToWorldMatrix();
    // Reading world values may make the transform work them out, but that must not look like a
    // change.
    EXPECT_FALSE(child->hasChanged());
    // A refused parenting changes nothing.
    grand->SetHasChanged(false);
    // The child is a descendant of grand, so this would close a cycle. It is logged and refused
    // before any flag is touched.
    grand->SetParent(child);
    EXPECT_TRUE(log.HasError("cannot become a child of itself"));
    EXPECT_FALSE(grand->hasChanged());
}

}  // namespace
