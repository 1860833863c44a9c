/*
 * Tests the lifetime of per-type component singletons: lookup, automatic creation, duplicates,
 * explicit destruction, and survival across a scene load. Small component types stand in for real
 * singletons and differ in whether they declare an autoSingleton attribute, set it, or inherit it.
 * The fixture resets the engine around each test and clears each type's destroyed state
 * afterwards, because that state belongs to the type and not to a scene. Tests that expect an
 * object to disappear run a frame first, then ask a Ref or the singleton itself.
 */
#include "core/ComponentSingleton.h"

#include <gtest/gtest.h>

#include "core/DontDestroyObject.h"
#include "core/LogCapture.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"

namespace Ui {
class HudPanel : public ComponentSingleton<HudPanel> {
public:
    // Starts at 0 for each component, so a value of 1 means Init() ran once on that very instance,
    // however many lookups followed.
    int inits = 0;
    void Init() override { ++inits; }
};
}  // namespace Ui

namespace {

class NoAuto : public ComponentSingleton<NoAuto> {
public:
    static constexpr AutoSingletonAttribute autoSingleton{false};
};

// The attribute counts when a base class of T carries it.
template <class T>
class ManualSingleton : public ComponentSingleton<T> {
public:
    static constexpr AutoSingletonAttribute autoSingleton{false};
};
class Popup : public ManualSingleton<Popup> {};

class ExplicitAuto : public ComponentSingleton<ExplicitAuto> {
public:
    static constexpr AutoSingletonAttribute autoSingleton{true};
};

class ComponentSingletonTest : public ::testing::Test {
protected:
    void SetUp() override { Orvel::Engine::Reset(); }
    // DestroyInstance() leaves a type answering null until ClearDestroy(), which would carry over
    // into the next test. A singleton type added to these tests needs its own line here.
    void TearDown() override {
        Ui::HudPanel::ClearDestroy();
        NoAuto::ClearDestroy();
        Popup::ClearDestroy();
        ExplicitAuto::ClearDestroy();
        Orvel::Engine::Reset();
    }
    static void Frame() { Orvel::Engine::RunFrame(1.0f / 30); }

    LogCapture log_;
};

// Compares addresses, so the object must be in the persistent scene itself, not in one that merely
// looks like it.
bool IsPersistent(const Orvel::GameObject* object) {
    return object->scene() == &Orvel::SceneManager::GetPersistentScene();
}

TEST_F(ComponentSingletonTest, FindsTheComponentAlreadyInTheScene) {
    Orvel::GameObject* holder = Orvel::GameObject::Create("Holder");
    Ui::HudPanel* existing = holder->AddComponent<Ui::HudPanel>();

    EXPECT_EQ(Ui::HudPanel::GetInstance(), existing);
    EXPECT_EQ(Ui::HudPanel::Instance(), existing);
    EXPECT_TRUE(Ui::HudPanel::HasInstance());
    EXPECT_TRUE(IsPersistent(holder));
    EXPECT_EQ(existing->inits, 1);
    EXPECT_EQ(Orvel::GameObject::Find("HudPanel"), nullptr) << "nothing new was made";
}

TEST_F(ComponentSingletonTest, AutoCreatesOnAnObjectNamedAfterTheTypeWithoutNamespace) {
    EXPECT_FALSE(Ui::HudPanel::HasInstance());
    Ui::HudPanel* made = Ui::HudPanel::GetInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject()->GetName(), "HudPanel");
    EXPECT_TRUE(IsPersistent(made->gameObject()));
    EXPECT_EQ(made->inits, 1);
    EXPECT_EQ(Ui::HudPanel::GetInstance(), made);
    // An explicit true gives the same result as HudPanel, which declares no attribute.
    EXPECT_NE(ExplicitAuto::GetInstance(), nullptr);
}

TEST_F(ComponentSingletonTest, ForbiddenAutoCreationAnswersNull) {
    EXPECT_EQ(NoAuto::GetInstance(), nullptr);
    EXPECT_EQ(Popup::GetInstance(), nullptr) << "inherited attribute";
    EXPECT_EQ(Orvel::GameObject::Find("NoAuto"), nullptr);
    EXPECT_EQ(Orvel::GameObject::Find("Popup"), nullptr);

    // Popup answered null just above, so this also shows that a failed lookup is not remembered.
    Popup* placed = Orvel::GameObject::Create("Placed")->AddComponent<Popup>();
    EXPECT_EQ(Popup::GetInstance(), placed) << "a placed component is still found";
}

TEST_F(ComponentSingletonTest, DuplicateIsDestroyedWithAWarning) {
    Ui::HudPanel* first = Ui::HudPanel::GetInstance();
    Orvel::GameObject* second = Orvel::GameObject::Create("Second");
    Orvel::Ref<Orvel::GameObject> secondRef(second);
    second->AddComponent<Ui::HudPanel>();

    EXPECT_EQ(Ui::HudPanel::GetInstance(), first);
    // ASSERT stops the test here when the count is wrong, so back() below is not reached with an
    // empty log.
    ASSERT_EQ(log_.Count(Orvel::LogType::Warning), 1u);
    const std::string warning = log_.Lines().back().message;
    EXPECT_NE(warning.find("Ui::HudPanel"), std::string::npos) << warning;
    EXPECT_NE(warning.find("does not match"), std::string::npos) << warning;

    Frame();
    EXPECT_TRUE(secondRef.IsNull()) << "destroyed at the end of the frame";
    EXPECT_EQ(Ui::HudPanel::GetInstance(), first);
}

TEST_F(ComponentSingletonTest, DestroyInstanceAnswersNullUntilClearDestroy) {
    // The Ref is taken first because GetInstance() answers null after DestroyInstance(), leaving
    // no way to reach the object.
    Orvel::Ref<Orvel::GameObject> object(Ui::HudPanel::GetInstance()->gameObject());
    Ui::HudPanel::DestroyInstance();
    EXPECT_FALSE(Ui::HudPanel::HasInstance());
    EXPECT_EQ(Ui::HudPanel::GetInstance(), nullptr)
        << "no automatic creation after DestroyInstance";
    Frame();
    EXPECT_TRUE(object.IsNull());

    Ui::HudPanel::ClearDestroy();
    Ui::HudPanel* fresh = Ui::HudPanel::GetInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->IsDestroyed());
}

TEST_F(ComponentSingletonTest, DestroyingTheObjectForgetsTheInstance) {
    Ui::HudPanel* first = Ui::HudPanel::GetInstance();
    Orvel::Object::Destroy(first->gameObject());
    Frame();
    EXPECT_FALSE(Ui::HudPanel::HasInstance());

    Ui::HudPanel* second = Ui::HudPanel::GetInstance();
    ASSERT_NE(second, nullptr);
    // The count belongs to the new component: it went from 0 to 1, so the replacement was
    // initialised too.
    EXPECT_EQ(second->inits, 1);
}

TEST_F(ComponentSingletonTest, DontDestroyObjectSurvivesASceneLoad) {
    // The builder adds nothing, so the next scene cannot supply objects of its own.
    Orvel::SceneManager::RegisterSceneBuilder("Assets/Next.orvel", [](Orvel::Scene&) {});
    Orvel::GameObject* kept = Orvel::GameObject::Create("Kept");
    kept->AddComponent<DontDestroyObject>();
    Orvel::Ref<Orvel::GameObject> keptRef(kept);
    Orvel::Ref<Orvel::GameObject> goneRef(Orvel::GameObject::Create("Gone"));

    Orvel::SceneManager::LoadScene("Assets/Next.orvel");
    Frame();
    Frame();
    EXPECT_FALSE(keptRef.IsNull());
    EXPECT_TRUE(goneRef.IsNull());
}

}  // namespace
