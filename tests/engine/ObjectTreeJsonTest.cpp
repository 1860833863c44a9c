/*
 * Checks how JSON text becomes game objects, with components, fields and children, and how a whole
 * scene file fills a scene. Three small behaviours act as probes: Mover records its fields, its
 * Awake and its destruction, Marker takes no fields, and Spawner tries to build while its object
 * is being destroyed. A recurring rule is all or nothing: bad input throws std::invalid_argument
 * and leaves the scene as it was. The last cases go through SceneManager, which asks a reader for
 * scene files and reports failures through the returned operation.
 */
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/Behaviour.h"
#include "engine/ComponentFactory.h"
#include "engine/GameObject.h"
#include "engine/ObjectTreeJson.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"

using namespace Orvel;

namespace {

// Takes every kind of field and records what Awake saw.
class Mover : public Behaviour {
public:
    // Notes each instance as it is constructed, so that a test can still find the ones a failed
    // build has thrown away.
    Mover() { made.emplace_back(this); }
    // The second argument is the fallback for a missing key. `count` and `loop` pass none and
    // become 0 and false. A value of the wrong type throws from the getter, which ends the whole
    // build.
    void ApplyFields(const ComponentFields& fields) {
        speed = fields.GetFloat("speed", 1);
        label = fields.GetString("label", "none");
        count = fields.GetInt("count");
        loop = fields.GetBool("loop");
        direction = fields.GetVector3("direction", Vector3::up());
    }
    void Awake() override {
        // Copies what is visible at this moment. The test compares the copies later to prove that
        // fields and children were in place before Awake.
        ++awakes;
        speedAtAwake = speed;
        childrenAtAwake = transform()->childCount();
    }
    void OnDestroy() override { ++destroys; }

    float speed = 0;
    std::string label;
    int32_t count = 0;
    bool loop = false;
    Vector3 direction;
    // Starting at -1 tells an Awake that never ran from one that saw zero.
    float speedAtAwake = -1;
    int32_t childrenAtAwake = -1;

    // Shared by all instances and outliving them, so SetUp must clear these before each test.
    static inline std::vector<Ref<Mover>> made;
    static inline int awakes = 0;
    static inline int destroys = 0;
};

// Takes no fields.
class Marker : public Behaviour {};

// Tries to build under its own object while that is being destroyed.
class Spawner : public Behaviour {
public:
    void OnDestroy() override {
        // Caught here so that the message reaches the test instead of leaving OnDestroy as an
        // exception.
        try {
            ObjectTreeJson::Instantiate(R"({"name": "late"})", transform());
        } catch (const std::invalid_argument& e) {
            error = e.what();
        }
    }
    static inline std::string error;
};

::testing::AssertionResult Contains(const std::string& text, const std::string& part) {
    // Prints both strings when it fails, which a bare check on find() would not.
    if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "'" << text << "' does not contain '" << part << "'";
}

class ObjectTrees : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // JSON names components by these strings. Spawner is left out because its test adds it
        // directly in code.
        ComponentFactory::Register<Mover>("Mover");
        ComponentFactory::Register<Marker>("Marker");
        Mover::made.clear();
        Mover::awakes = Mover::destroys = 0;
    }
    void TearDown() override {
        // The reader set by a test captures that test's locals by reference; they are gone by now,
        // so it must be removed before anything could call it.
        SceneManager::SetSceneFileReader({});
        EngineTest::TearDown();
    }

    static int LiveMovers() {
        int live = 0;
        // A Ref turns null once its object has been destroyed, so this counts the Movers still
        // alive among all those constructed.
        for (auto& m : Mover::made) live += !m.IsNull();
        return live;
    }

    // An object nested `depth` levels deep (the root is level 1).
    static std::string Nested(int depth) {
        std::string json;
        // Opens depth - 1 parents, puts the innermost object inside and closes them again.
        // Nested(2) gives {"name": "n", "children": [{"name": "n"}]}, and Nested(1) is a single
        // object without children.
        for (int i = 1; i < depth; ++i) json += R"({"name": "n", "children": [)";
        json += R"({"name": "n"})";
        for (int i = 1; i < depth; ++i) json += "]}";
        return json;
    }

    // Turns a refusal into its message. On success the built object stays in the scene, and an
    // exception of another type passes through and fails the test.
    static std::string ErrorOf(const std::string& json) {
        try {
            ObjectTreeJson::Instantiate(json);
        } catch (const std::invalid_argument& e) {
            return e.what();
        }
        return "no error";
    }
};

// The tree most of the tests share: a unit with two children, one of which has a child of its own.
// It holds three Movers, on unit, hat and shadow, and the one on shadow lies under an inactive
// object.
constexpr const char* kUnit = R"({
  "name": "unit", "layer": 5, "tag": "Enemy",
  "position": [1, 2, 3], "rotation": [0, 0, 0, 2], "scale": [2, 2, 2],
  "components": [
    {"type": "Mover", "fields": {"speed": 2.5, "label": "run", "count": -7, "loop": true,
                                 "direction": [0, 0, 1]}},
    {"type": "Marker"}
  ],
  "children": [
    {"name": "body", "position": [0, 1, 0],
     "children": [{"name": "hat", "components": [{"type": "Mover"}]}]},
    {"name": "shadow", "active": false, "components": [{"type": "Mover"}]}
  ]
})";

}  // namespace

TEST_F(ObjectTrees, BuildsObjectsComponentsAndFields) {
    GameObject* unit = ObjectTreeJson::Instantiate(kUnit);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetName(), "unit");
    EXPECT_EQ(unit->layer(), 5);
    EXPECT_TRUE(unit->CompareTag("Enemy"));
    EXPECT_TRUE(unit->activeSelf());
    // Without a parent or a scene given, the new root goes to the active scene.
    EXPECT_EQ(unit->scene(), &SceneManager::GetActiveScene());
    EXPECT_EQ(unit->transform()->localPosition(), (Vector3{1, 2, 3}));
    EXPECT_EQ(unit->transform()->localRotation(), Quaternion::identity());  // normalised
    EXPECT_EQ(unit->transform()->localScale(), (Vector3{2, 2, 2}));

    auto* mover = unit->GetComponent<Mover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_NE(unit->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(mover->speed, 2.5f);
    EXPECT_EQ(mover->label, "run");
    EXPECT_EQ(mover->count, -7);
    EXPECT_TRUE(mover->loop);
    EXPECT_EQ(mover->direction, (Vector3{0, 0, 1}));
    // Awake came after the fields and after the whole tree.
    EXPECT_EQ(mover->speedAtAwake, 2.5f);
    // Two direct children, body and shadow; hat is a grandchild and is not counted.
    EXPECT_EQ(mover->childrenAtAwake, 2);

    Transform* hat = unit->transform()->Find("body/hat");
    ASSERT_NE(hat, nullptr);
    // hat has no offset of its own, so it sits at body. body's (0, 1, 0) is doubled by the unit's
    // scale and added to (1, 2, 3), which gives (1, 4, 3).
    EXPECT_EQ(hat->position(), (Vector3{1, 4, 3}));
    auto* hatMover = hat->gameObject()->GetComponent<Mover>();
    EXPECT_EQ(hatMover->speed, 1);  // absent fields take the fallbacks
    EXPECT_EQ(hatMover->label, "none");
    EXPECT_EQ(hatMover->direction, Vector3::up());
    EXPECT_EQ(hat->gameObject()->tag(), "Untagged");

    GameObject* shadow = unit->transform()->Find("shadow")->gameObject();
    EXPECT_FALSE(shadow->activeSelf());
    EXPECT_EQ(Mover::awakes, 2);  // the inactive shadow's Mover sleeps
}

TEST_F(ObjectTrees, RotationsAreNormalisedWithoutOverflow) {
    const float half = std::sqrt(0.5f);
    struct Case {
        const char* rotation;
        Quaternion expected;
    };
    // The second row holds values whose squares do not fit a float, so a length summed up in
    // floats would become infinite and the result zero. The third row is very short and negative:
    // it must grow to length 1 and keep its sign.
    for (auto c : {Case{"[0, 0, 0, 2]", Quaternion::identity()},
                   Case{"[3e38, 0, 0, 3e38]", {half, 0, 0, half}},
                   Case{"[0, -1e-3, 0, 0]", {0, -1, 0, 0}}}) {
        SCOPED_TRACE(c.rotation);
        const auto json = std::string(R"({"rotation": )") + c.rotation + "}";
        const Quaternion q = ObjectTreeJson::Instantiate(json)->transform()->localRotation();
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f);
        EXPECT_NEAR(q.w, c.expected.w, 1e-6f);
    }
}

TEST_F(ObjectTrees, AParsedTreeInstantiatesManyTimes) {
    // Parsing gives a tree that can be built from again and again without reading the text a
    // second time.
    auto tree = ObjectTreeJson::Parse(kUnit);
    EXPECT_EQ(tree->name(), "unit");
    EXPECT_FALSE(tree->isScene());
    GameObject* a = ObjectTreeJson::Instantiate(*tree);
    GameObject* b = ObjectTreeJson::Instantiate(*tree);
    EXPECT_NE(a, b);
    // Changing one instance must not reach the other, so each gets fields of its own.
    a->GetComponent<Mover>()->speed = 9;
    EXPECT_EQ(b->GetComponent<Mover>()->speed, 2.5f);
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 2);
}

TEST_F(ObjectTrees, ParentSpaceOrWorldSpace) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->SetLocalPosition({10, 0, 0});
    parent->transform()->SetLocalScale({2, 2, 2});
    const char* json = R"({"name": "child", "position": [1, 0, 0]})";
    struct Case {
        bool worldSpace;
        Vector3 local, world;
    };
    // In parent space (1, 0, 0) is doubled and moved by 10, which puts the child at 12 in the
    // world. In world space the child must stand at 1, so its local x is (1 - 10) / 2 = -4.5.
    for (auto c : {Case{false, {1, 0, 0}, {12, 0, 0}}, Case{true, {-4.5f, 0, 0}, {1, 0, 0}}}) {
        SCOPED_TRACE(c.worldSpace);
        GameObject* child = ObjectTreeJson::Instantiate(json, parent->transform(), c.worldSpace);
        EXPECT_EQ(child->transform()->parent(), parent->transform());
        EXPECT_EQ(child->transform()->localPosition(), c.local);
        EXPECT_EQ(child->transform()->position(), c.world);
    }
}

TEST_F(ObjectTrees, BadInputNamesTheFaultAndLeavesNothingBehind) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Each row pairs a faulty text with a part of the message it must cause. Besides wrong types
    // and misspelt keys there are values that are well-formed numbers but do not fit: 1e39 is
    // beyond a float, and 3000000000 is beyond a 32-bit integer. Faults in nested objects must
    // name the path, such as 'a/b'.
    const std::vector<Case> cases = {
        {R"({"name": "a",)", "malformed JSON"},
        {"", "malformed JSON"},
        {R"([1, 2])", "must be a JSON object, not array"},
        {R"({"name": 5})", "\"name\" must be a string, not number"},
        {R"({"nmae": "a"})", "unknown key 'nmae'"},
        {R"({"name": "a", "layer": 32})", "\"layer\" must be an integer in 0..31"},
        {R"({"name": "a", "layer": "0"})", "\"layer\" must be an integer in 0..31"},
        {R"({"name": "a", "active": 1})", "\"active\" must be true or false"},
        {R"({"name": "a", "position": [1, 2]})", "\"position\" must be an array of three numbers"},
        {R"({"name": "a", "scale": [1, "2", 3]})", "\"scale\" must be an array of three numbers"},
        {R"({"name": "a", "position": [1e39, 0, 0]})", "\"position\" must be an array of three"},
        {R"({"name": "a", "rotation": [0, 0, 0, 0]})", "non-zero length"},
        {R"({"name": "a", "components": {}})", "\"components\" must be an array"},
        {R"({"name": "a", "components": [{"fields": {}}]})", "needs a \"type\""},
        {R"({"name": "a", "components": [{"type": "Mover", "extra": 1}]})", "unknown key 'extra'"},
        {R"({"name": "a", "components": [{"type": "Mover", "fields": []}]})",
         "\"fields\" of component 'Mover' must be an object"},
        {R"({"name": "a", "children": [{"name": "b", "components": [{"type": "Nope"}]}]})",
         "object 'a/b': unknown component type 'Nope'"},
        {R"({"name": "a", "children": [{"name": "b", "tag": 1}]})", "object 'a/b': \"tag\" must"},
        {R"({"name": "a", "components": [{"type": "Mover", "fields": {"speed": "fast"}}]})",
         "component 'Mover' of 'a': the field 'speed' must be a number"},
        {R"({"name": "a", "components": [{"type": "Mover", "fields": {"count": 2.5}}]})",
         "the field 'count' must be an integer"},
        {R"({"name": "a", "components": [{"type": "Mover", "fields": {"count": 3000000000}}]})",
         "the field 'count' must be an integer"},
        {R"({"name": "a", "components": [{"type": "Mover", "fields": {"loop": "yes"}}]})",
         "the field 'loop' must be true or false"},
        {R"({"name": "a", "components": [{"type": "Mover", "fields": {"direction": [1]}}]})",
         "the field 'direction' must be an array of three numbers"},
        {R"({"name": "a", "components": [{"type": "Marker", "fields": {"x": 1}}]})",
         "'Marker' takes no fields"},
        {R"({"name": "a", "children": {}})", "\"children\" must be an array of objects"},
        {R"({"name": "a", "children": [3]})",
         "object 'a': \"children\" must be an array of objects, not number"},
    };
    // An object that was there before: a root count of exactly 1 after each failure shows both
    // that nothing new remained and that the old object was not touched.
    GameObject::Create("bystander");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_TRUE(Contains(ErrorOf(c.json), c.error));
        EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 1);
    }
    // Rows with a bad Mover field fail after the component was constructed. It must be gone again,
    // and since it never woke, it gets no OnDestroy either.
    EXPECT_EQ(LiveMovers(), 0);
    EXPECT_EQ(Mover::awakes, 0);
    EXPECT_EQ(Mover::destroys, 0);
}

TEST_F(ObjectTrees, AFailureDeepInTheTreeDestroysWhatWasBuilt) {
    // The null speed sits in the third Mover, so two objects with good components are already
    // built when the failure comes.
    const char* json = R"({"name": "a", "components": [{"type": "Mover"}],
        "children": [{"name": "b", "components": [{"type": "Mover"}]},
                     {"name": "c", "components": [{"type": "Mover", "fields": {"speed": null}}]}]})";
    GameObject* parent = GameObject::Create("parent");
    EXPECT_THROW(ObjectTreeJson::Instantiate(json, parent->transform()), std::invalid_argument);
    // All three were constructed, the last one too, because fields are applied to a component that
    // already exists.
    EXPECT_EQ(Mover::made.size(), 3u);
    EXPECT_EQ(LiveMovers(), 0);
    EXPECT_EQ(parent->transform()->childCount(), 0);
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 1);
    // Awake waits until the whole tree stands, so the good Movers never ran any code of their own
    // before they were destroyed.
    EXPECT_EQ(Mover::awakes, 0);
}

TEST_F(ObjectTrees, DepthIsCapped) {
    // The deepest tree allowed must still build. It is then walked down by first children,
    // counting the root as level 1.
    GameObject* deepest = ObjectTreeJson::Instantiate(Nested(ObjectTreeJson::kMaxDepth));
    int depth = 1;
    for (Transform* t = deepest->transform(); t->childCount() > 0; t = t->GetChild(0)) ++depth;
    EXPECT_EQ(depth, ObjectTreeJson::kMaxDepth);

    EXPECT_TRUE(Contains(ErrorOf(Nested(ObjectTreeJson::kMaxDepth + 1)), "deeper than 256 levels"));
    // Hostile nesting anywhere is refused while parsing, without recursion.
    const std::string arrays(200000, '[');
    EXPECT_TRUE(Contains(ErrorOf(arrays), "nests deeper than"));
    // Here the brackets do match, so depth is the only fault, and it lies inside a component's
    // fields, where the limit on object levels does not apply.
    const std::string inFields = R"({"components": [{"type": "Mover", "fields": {"x": )" +
                                 std::string(100000, '[') + std::string(100000, ']') + "}}]}";
    EXPECT_TRUE(Contains(ErrorOf(inFields), "nests deeper than"));
    // The one root is the tree of allowed depth built at the start; the refused texts added
    // nothing.
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 1);
}

TEST_F(ObjectTrees, DestroyedParentOrWrongKindOfTreeIsRefused) {
    GameObject* parent = GameObject::Create("parent");
    Object::DestroyImmediate(parent);
    EXPECT_THROW(ObjectTreeJson::Instantiate(kUnit, parent->transform()), std::invalid_argument);
    auto scene = ObjectTreeJson::ParseScene(R"({"name": "s", "roots": []})");
    EXPECT_TRUE(scene->isScene());
    // The two kinds of tree are not interchangeable: a scene cannot be instantiated as an object,
    // and below, an object tree cannot fill a scene.
    EXPECT_THROW(ObjectTreeJson::Instantiate(*scene), std::invalid_argument);
    EXPECT_THROW(
        ObjectTreeJson::BuildScene(*ObjectTreeJson::Parse(kUnit), SceneManager::GetActiveScene()),
        std::invalid_argument);
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);

    Spawner::error.clear();
    GameObject* dying = GameObject::Create("dying");
    dying->AddComponent<Spawner>();
    // DestroyImmediate runs OnDestroy before it returns, so the message is already there on the
    // next line.
    Object::DestroyImmediate(dying);
    EXPECT_TRUE(Contains(Spawner::error, "being destroyed"));
    EXPECT_EQ(GameObject::Find("late"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);
}

TEST_F(ObjectTrees, SceneFilesFillTheSceneOrLeaveItAsItWas) {
    // The new scene is not the active one, so objects built into the wrong scene would show up in
    // the counts below.
    Scene& side = SceneManager::CreateScene("side");
    GameObject::Create("already here");
    ObjectTreeJson::BuildScene(
        R"({"name": "Side", "roots": [{"name": "r1", "components": [{"type": "Mover"}]},
                                      {"name": "r2", "active": false}]})",
        side);
    ASSERT_EQ(side.rootCount(), 2);
    EXPECT_EQ(side.GetRootGameObjects()[0]->GetName(), "r1");
    EXPECT_FALSE(side.GetRootGameObjects()[1]->activeSelf());
    EXPECT_EQ(Mover::awakes, 1);
    // The name in the file, "Side", does not rename a scene that already exists.
    EXPECT_EQ(side.name(), "side");
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 1);  // objects went to the side scene
    EXPECT_EQ(SceneManager::GetActiveScene().GetRootGameObjects()[0]->GetName(), "already here");

    // The first two texts hold a good root before the bad one, so something has to be undone. The
    // others are wrong at the top level, by type or by an unknown key.
    const std::vector<std::string> broken = {
        R"({"roots": [{"name": "ok", "components": [{"type": "Mover"}]}, {"name": "bad", "layer": -1}]})",
        R"({"roots": [{"name": "ok", "components": [{"type": "Mover"}]}, {"components": [{"type": "Nope"}]}]})",
        R"({"roots": {}})",
        R"({"name": 1})",
        R"({"root": []})",
    };
    for (const auto& json : broken) {
        SCOPED_TRACE(json);
        EXPECT_THROW(ObjectTreeJson::BuildScene(json, side), std::invalid_argument);
        EXPECT_EQ(side.rootCount(), 2);
    }
    // Only the Mover of r1 is left, and it is still the only one that woke; the good roots in the
    // broken texts were removed without an Awake.
    EXPECT_EQ(LiveMovers(), 1);
    EXPECT_EQ(Mover::awakes, 1);
}

TEST_F(ObjectTrees, SceneManagerLoadsSceneFilesThroughTheReader) {
    std::vector<std::string> asked;
    // Stands in for the file system: it returns the text of a scene, throws when reading fails, or
    // gives nullopt when there is no such file. Each path asked for is recorded, so the test can
    // also show that the reader was not used.
    SceneManager::SetSceneFileReader([&](const std::string& path) -> std::optional<std::string> {
        asked.push_back(path);
        if (path == "Scenes/Level.scene")
            return R"({"name": "Level", "roots": [{"name": "hero", "components": [{"type": "Mover"}]}]})";
        if (path == "Scenes/Broken.scene")
            return R"({"roots": [{"components": [{"type": "Nope"}]}]})";
        if (path == "Scenes/Garbled.scene") return "{";
        if (path == "Scenes/Throws.scene") throw std::runtime_error("disk on fire");
        return std::nullopt;
    });
    bool builderRan = false;
    SceneManager::RegisterSceneBuilder("Scenes/Built.scene", [&](Scene&) { builderRan = true; });

    AsyncOperation op = SceneManager::LoadSceneAsync("Scenes/Level.scene");
    // The load is carried out by the next frame, not by the call itself.
    Frames(1);
    ASSERT_TRUE(op.isDone());
    EXPECT_EQ(op.error(), "");
    Scene& level = SceneManager::GetActiveScene();
    // A scene loaded by path takes its name from the file, and keeps the path it was asked for.
    EXPECT_EQ(level.name(), "Level");
    EXPECT_EQ(level.path(), "Scenes/Level.scene");
    ASSERT_NE(GameObject::Find("hero"), nullptr);
    EXPECT_EQ(GameObject::Find("hero")->scene(), &level);
    EXPECT_EQ(Mover::awakes, 1);

    // A missing or unreadable scene file keeps the loaded scene; only a
    // file that builds and fails later replaces it (like a failing builder).
    struct Case {
        const char* path;
        const char* error;
    };
    for (auto c : {Case{"Scenes/Missing.scene", "no scene is registered under this path"},
                   Case{"Scenes/Garbled.scene", "malformed JSON"},
                   Case{"Scenes/Throws.scene", "disk on fire"}}) {
        SCOPED_TRACE(c.path);
        AsyncOperation failed = SceneManager::LoadSceneAsync(c.path);
        Frames(1);
        ASSERT_TRUE(failed.isDone());
        // The same fault must reach both the caller, through the operation, and the log, for
        // callers that do not look at the operation.
        EXPECT_TRUE(Contains(failed.error(), c.error));
        EXPECT_TRUE(log.HasError(c.error));
        EXPECT_EQ(&SceneManager::GetActiveScene(), &level);
        EXPECT_NE(GameObject::Find("hero"), nullptr);
    }

    // This text parses, so the old scene has already been replaced when the unknown component is
    // met during the build. What was built is removed, and an empty scene remains.
    AsyncOperation broken = SceneManager::LoadSceneAsync("Scenes/Broken.scene");
    Frames(1);
    EXPECT_TRUE(Contains(broken.error(), "unknown component type 'Nope'"));
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);

    // Forgets the earlier loads, so that the list shows only whether this one asked the reader.
    asked.clear();
    SceneManager::LoadScene("Scenes/Built.scene");
    Frames(1);
    EXPECT_TRUE(builderRan);  // a registered builder wins over a scene file
    EXPECT_TRUE(asked.empty());
}

TEST_F(ObjectTrees, WithoutAReaderAnUnregisteredSceneFailsAtOnce) {
    AsyncOperation op = SceneManager::LoadSceneAsync("Scenes/Level.scene");
    // No frame has been run: with neither a builder nor a reader there is nothing to wait for, and
    // the operation comes back already finished with its error.
    EXPECT_TRUE(op.isDone());
    EXPECT_TRUE(Contains(op.error(), "no scene is registered"));
}
