/*
 * Drives an Animator as a record of the current state on each layer plus a log of the calls made
 * on it. The fixture builds one actor with "Idle" and "Open" on layer 0 and "Blink" on layer 1;
 * the tests then call Play, SetCurrentState or the trigger methods and read back both the state
 * info and the log. States are found by name hash within a layer, so they must be added before
 * they are played, and the first one added to a layer becomes its current state.
 */
#include "engine/animation/Animator.h"

#include <limits>

#include <gtest/gtest.h>

#include "engine/ComponentFactory.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace {

using Orvel::Animator;

// A start time that names no position. Play logs it unchanged, while a state entered with it reads
// back time 0.
constexpr float kFromWhereItIs = -std::numeric_limits<float>::infinity();

class AnimatorTest : public ::testing::Test {
protected:
    // The reset comes first, so calling this again in the middle of a test gives a new animator
    // with an empty log.
    void SetUp() override {
        Orvel::Engine::Reset();
        animator_ = Orvel::GameObject::Create("Actor")->AddComponent<Animator>();
        animator_->AddState(0, "Idle", "Loop");
        animator_->AddState(0, "Open");
        animator_->AddState(1, "Blink");
    }
    void TearDown() override { Orvel::Engine::Reset(); }

    Animator* animator_ = nullptr;
};

TEST_F(AnimatorTest, HashesAreStableAndTheEmptyNameIsTheCurrentState) {
    EXPECT_EQ(Animator::StringToHash("Idle"), Animator::StringToHash(std::string("Idle")));
    EXPECT_NE(Animator::StringToHash("Idle"), Animator::StringToHash("Open"));
    // Zero also stands for an untagged state and for the state of a layer that does not exist.
    EXPECT_EQ(Animator::StringToHash(""), 0);
}

TEST_F(AnimatorTest, FirstStateOfALayerIsCurrentWithItsTag) {
    EXPECT_EQ(animator_->layerCount(), 2);
    const auto info = animator_->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.shortNameHash, Animator::StringToHash("Idle"));
    EXPECT_EQ(info.tagHash, Animator::StringToHash("Loop"));
    EXPECT_EQ(animator_->GetCurrentAnimatorStateInfo(1).tagHash, 0);  // untagged
    // A layer index out of range, above or below, answers with zeroes instead of throwing.
    EXPECT_EQ(animator_->GetCurrentAnimatorStateInfo(5).shortNameHash, 0);
    EXPECT_EQ(animator_->GetCurrentAnimatorStateInfo(-1).shortNameHash, 0);
    EXPECT_TRUE(animator_->HasState(1, Animator::StringToHash("Blink")));
    EXPECT_FALSE(animator_->HasState(0, Animator::StringToHash("Blink")));
    EXPECT_FALSE(animator_->HasState(7, Animator::StringToHash("Blink")));
}

TEST_F(AnimatorTest, PlayIsRecordedAndMovesTheRightLayer) {
    struct Case {
        const char* state;
        int32_t layer;
        float time;
        const char* current0;
        float time0;
        const char* current1;
    };
    const Case cases[] = {
        {"Open", 0, 0.5f, "Open", 0.5f, "Blink"},
        {"Open", -1, kFromWhereItIs, "Open", 0.0f, "Blink"},  // first layer that has it
        {"Blink", -1, 1.0f, "Idle", 0.0f, "Blink"},
        {"Blink", 0, 1.0f, "Idle", 0.0f, "Blink"},  // layer 0 has no such state
        {"Missing", -1, 1.0f, "Idle", 0.0f, "Blink"},
        {"", -1, 1.0f, "Idle", 1.0f, "Blink"},  // hash 0: the current state, every layer
    };
    for (const Case& c : cases) {
        // Each case needs its own animator: the log must hold exactly one entry, and the layers
        // must be back on Idle and Blink.
        SetUp();
        animator_->Play(c.state, c.layer, c.time);
        ASSERT_EQ(animator_->plays().size(), 1u) << c.state;
        // The request is logged as it was given, even if no layer has the state: "Missing" leaves
        // an entry with layer -1 and time 1, while layer 0 stays on Idle at 0.
        EXPECT_EQ(animator_->plays()[0].stateHash, Animator::StringToHash(c.state));
        EXPECT_EQ(animator_->plays()[0].layer, c.layer);
        EXPECT_EQ(animator_->plays()[0].normalizedTime, c.time);
        const auto layer0 = animator_->GetCurrentAnimatorStateInfo(0);
        EXPECT_EQ(layer0.shortNameHash, Animator::StringToHash(c.current0)) << c.state;
        EXPECT_EQ(layer0.normalizedTime, c.time0) << c.state;
        EXPECT_EQ(animator_->GetCurrentAnimatorStateInfo(1).shortNameHash,
                  Animator::StringToHash(c.current1));
    }
}

TEST_F(AnimatorTest, PlayingTheCurrentStateByHashZeroKeepsItAndItsTag) {
    animator_->SetCurrentState(0, "Open");
    // "Open" was added without a tag, so its tagHash is 0 and Play takes it as the current state.
    // Layer -1 then moves both layers to time 1.
    animator_->Play(animator_->GetCurrentAnimatorStateInfo(0).tagHash, -1, 1.0f);
    const auto info = animator_->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.shortNameHash, Animator::StringToHash("Open"));
    EXPECT_EQ(info.normalizedTime, 1.0f);
    EXPECT_EQ(animator_->GetCurrentAnimatorStateInfo(1).normalizedTime, 1.0f);
    EXPECT_FALSE(animator_->SetCurrentState(0, "Blink"));
}

TEST_F(AnimatorTest, TriggersAreRecordedAndResetClearsThem) {
    animator_->SetTrigger("Selected");
    animator_->SetTrigger("Selected");
    animator_->ResetTrigger("Normal");
    EXPECT_TRUE(animator_->IsTriggerSet("Selected"));
    // One reset undoes both sets, so a trigger is a flag and not a count.
    animator_->ResetTrigger("Selected");
    EXPECT_FALSE(animator_->IsTriggerSet("Selected"));
    // Two sets and two resets. The reset of "Normal", which was never set, is logged as well, at
    // index 2.
    ASSERT_EQ(animator_->triggerCalls().size(), 4u);
    EXPECT_EQ(animator_->triggerCalls()[2].name, "Normal");
    EXPECT_FALSE(animator_->triggerCalls()[2].set);
    EXPECT_TRUE(animator_->triggerCalls()[1].set);
}

TEST_F(AnimatorTest, TheFactoryMakesOneAndTheFlagIsTheBehavioursOwn) {
    Orvel::GameObject* obj = Orvel::GameObject::Create("Made");
    auto* made = dynamic_cast<Animator*>(Orvel::ComponentFactory::Create(obj, "Animator"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Orvel::ComponentFactory::TypeNameOf(made), "Animator");
    EXPECT_TRUE(made->enabled());
    made->SetEnabled(false);
    EXPECT_FALSE(made->enabled());
}

}  // namespace
