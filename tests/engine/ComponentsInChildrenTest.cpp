/*
 * Checks the order and the filtering of component searches through an object tree, and the edge
 * rule of rectangle overlap. The search tests build a small hierarchy of tagged objects and turn
 * the results into object names, so that order and repeats can be compared as plain lists. The
 * rectangle test needs no engine and runs a table in both directions.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Behaviour.h"
#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Transform.h"

namespace {

using Orvel::GameObject;

// Has no behaviour of its own; it marks objects so that a search can find them.
struct Tagged final : Orvel::Behaviour {};

using ComponentsInChildrenTest = EngineTest;

// A component answers GetName with its object's name, so an object holding two of them appears
// twice.
std::vector<std::string> Names(const std::vector<Tagged*>& found) {
    std::vector<std::string> names;
    for (const Tagged* t : found) names.push_back(t->GetName());
    return names;
}

// Root (two) > A (one) > A1 (one); root > B (inactive, one) > B1 (one).
TEST_F(ComponentsInChildrenTest, EveryMatchDepthFirstSkippingInactiveUnlessAsked) {
    GameObject* root = GameObject::Create("Root");
    auto child = [](const char* name, GameObject* parent) {
        GameObject* obj = GameObject::Create(name);
        obj->transform()->SetParent(parent->transform());
        obj->AddComponent<Tagged>();
        return obj;
    };
    root->AddComponent<Tagged>();
    root->AddComponent<Tagged>();
    GameObject* a = child("A", root);
    child("A1", a);
    GameObject* b = child("B", root);
    child("B1", b);
    // B1 is not switched off itself, but it lies under an inactive parent and is skipped along
    // with it.
    b->SetActive(false);

    using List = std::vector<std::string>;
    EXPECT_EQ(Names(root->GetComponentsInChildren<Tagged>()), (List{"Root", "Root", "A", "A1"}));
    EXPECT_EQ(Names(root->GetComponentsInChildren<Tagged>(true)),
              (List{"Root", "Root", "A", "A1", "B", "B1"}));
    // The object the search starts from is filtered too: beginning at the inactive B finds nothing
    // unless inactive objects are asked for.
    EXPECT_TRUE(b->GetComponentsInChildren<Tagged>().empty());
    EXPECT_EQ(Names(b->GetComponentsInChildren<Tagged>(true)), (List{"B", "B1"}));
    // Counts the transforms of Root, A and A1; those of B and B1 are left out as inactive.
    EXPECT_EQ(root->GetComponentsInChildren<Orvel::Transform>().size(), 3u);
}

TEST(RectOverlapTest, SharingAnAreaOverlapsTouchingDoesNot) {
    struct Case {
        const char* name;
        Orvel::Rect other;
        bool overlaps;
    };
    // The values are x, y, width and height, so this one spans 0 to 10 on both axes. A rectangle
    // starting at x = 9 shares the strip from 9 to 10, while one starting at x = 10 shares an edge
    // without area.
    const Orvel::Rect r{0, 0, 10, 10};
    const Case cases[] = {
        {"itself", r, true},
        {"inside", {2, 2, 1, 1}, true},
        {"across a corner", {9, 9, 5, 5}, true},
        {"touching the right edge", {10, 0, 5, 10}, false},
        {"touching the top edge", {0, 10, 10, 5}, false},
        {"touching the left edge", {-5, 0, 5, 10}, false},
        {"touching a corner", {10, 10, 1, 1}, false},
        {"apart", {20, 0, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.Overlaps(c.other), c.overlaps);
        // Overlap must not depend on which rectangle is asked.
        EXPECT_EQ(c.other.Overlaps(r), c.overlaps);
    }
}

}  // namespace
