/*
 * Checks the recursive layer change on a small tree of five objects that is rebuilt for every
 * test. The call walks down from the given object and sets each layer unless the object's current
 * layer is on the ignore list. Tests compare the layers of the whole tree, so a change outside the
 * requested subtree shows up too.
 */
#include "core/SceneObjectExtension.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/physics/LayerMask.h"

namespace {

using Orvel::GameObject;

constexpr int32_t kDefault = 0;
constexpr int32_t kUi = 5;
constexpr int32_t kEffect = 8;
constexpr int32_t kTarget = 12;

// root (0) -> a (5, "UI") -> a1 (0)
//          -> b (8, "Effect") -> b1 (5, "UI")
class SceneObjectExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::Engine::Reset();
        Orvel::LayerMask::SetLayerName(kUi, "UI");
        Orvel::LayerMask::SetLayerName(kEffect, "Effect");
        Orvel::LayerMask::SetLayerName(kTarget, "Target");
        root_ = Make("root", nullptr, kDefault);
        a_ = Make("a", root_, kUi);
        a1_ = Make("a1", a_, kDefault);
        b_ = Make("b", root_, kEffect);
        b1_ = Make("b1", b_, kUi);
    }
    void TearDown() override { Orvel::Engine::Reset(); }

    // A null parent leaves the object as a root.
    static GameObject* Make(const char* name, GameObject* parent, int32_t layer) {
        GameObject* obj = GameObject::Create(name);
        if (parent) obj->transform()->SetParent(parent->transform());
        obj->SetLayer(layer);
        return obj;
    }
    // The order root, a, a1, b, b1 is the one used by every expected list below.
    std::vector<int32_t> Layers() const {
        return {root_->layer(), a_->layer(), a1_->layer(), b_->layer(), b1_->layer()};
    }

    GameObject* root_ = nullptr;
    GameObject* a_ = nullptr;
    GameObject* a1_ = nullptr;
    GameObject* b_ = nullptr;
    GameObject* b1_ = nullptr;
};

TEST_F(SceneObjectExtensionTest, IgnoredLayersStayAndTheirChildrenStillChange) {
    struct Case {
        std::vector<std::string> ignored;
        bool withList;
        std::vector<int32_t> expected;
    };
    // Ignoring "UI" keeps a and b1 at 5, yet a1 below a still becomes 12: an ignored object does
    // not shield its children. An unknown name ignores nothing.
    const Case cases[] = {
        {{}, false, {kTarget, kTarget, kTarget, kTarget, kTarget}},
        {{}, true, {kTarget, kTarget, kTarget, kTarget, kTarget}},
        {{"UI"}, true, {kTarget, kUi, kTarget, kTarget, kUi}},
        {{"Effect", "UI"}, true, {kTarget, kUi, kTarget, kEffect, kUi}},
        {{"NoSuchLayer"}, true, {kTarget, kTarget, kTarget, kTarget, kTarget}},
    };
    for (const Case& c : cases) {
        // Each case needs untouched layers, so the tree is built again by hand.
        SetUp();
        // A null list and an empty list are separate inputs with the same result.
        SceneObjectExtension::SetLayerRecursively(root_, kTarget,
                                                  c.withList ? &c.ignored : nullptr);
        EXPECT_EQ(Layers(), c.expected) << c.ignored.size();
    }
}

TEST_F(SceneObjectExtensionTest, ASubtreeChangesAloneAndInactiveObjectsToo) {
    // Deactivating b must not hide it or b1 from the walk; root and the branch of a keep their
    // layers.
    b_->SetActive(false);
    SceneObjectExtension::SetLayerRecursively(b_, kTarget);
    EXPECT_EQ(Layers(), (std::vector<int32_t>{kDefault, kUi, kDefault, kTarget, kTarget}));
}

TEST_F(SceneObjectExtensionTest, BadArgumentsThrowAndChangeNothing) {
    // Layers run from 0 to 31, so 32 and -1 are the nearest values outside.
    EXPECT_THROW(SceneObjectExtension::SetLayerRecursively(root_, 32), std::out_of_range);
    EXPECT_THROW(SceneObjectExtension::SetLayerRecursively(root_, -1), std::out_of_range);
    // This must come before a1 is destroyed, because Layers reads all five objects.
    EXPECT_EQ(Layers(), (std::vector<int32_t>{kDefault, kUi, kDefault, kEffect, kUi}));
    EXPECT_THROW(SceneObjectExtension::SetLayerRecursively(nullptr, 1), std::invalid_argument);
    Orvel::Object::DestroyImmediate(a1_);
    // Layer 1 is valid, so the exception can only concern the destroyed object.
    EXPECT_THROW(SceneObjectExtension::SetLayerRecursively(a1_, 1), std::invalid_argument);
}

}  // namespace
