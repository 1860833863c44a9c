// Feeds each input to the object-tree reader, as an object template and as a
// scene file, and builds whatever reads, more than once. Refusals are
// expected; a build that fails must leave nothing of itself behind, builds of
// one tree must all succeed or all fail alike, and no component may wake
// before its fields are applied. The engine is reset after every input, so
// nothing carries over between runs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/ComponentFactory.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ObjectTreeJson.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"

using namespace Orvel;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "object_tree: %s\n", what);
    std::abort();
}

// Reads a field of every kind.
class Probe : public Behaviour {
public:
    Probe() { made.emplace_back(this); }
    void ApplyFields(const ComponentFields& fields) {
        speed = fields.GetFloat("speed", 1);
        label = fields.GetString("label");
        count = fields.GetInt("count");
        loop = fields.GetBool("loop");
        direction = fields.GetVector3("direction");
        // References: to the file's objects and components (no assets here).
        object = fields.GetObject("object");
        component = fields.GetComponent("component");
        asset = fields.GetAsset("asset");
        applied = true;
    }
    void Awake() override {
        if (!applied) Fail("a component woke before its fields were applied");
    }

    float speed = 0;
    std::string label;
    int32_t count = 0;
    bool loop = false;
    Vector3 direction;
    GameObject* object = nullptr;
    Component* component = nullptr;
    Object* asset = nullptr;
    bool applied = false;

    // Every probe made for the current input.
    static inline std::vector<Ref<Probe>> made;
};

// Takes no fields.
class Marker : public Behaviour {};

// Runs one build and answers how many objects it added where it builds
// (nullopt when it failed). A failed build must leave none of its objects
// or components behind; one that succeeds must keep every component it made.
template <class Build, class Count>
std::optional<int32_t> Added(Build build, Count count) {
    const int32_t before = count();
    const size_t probesBefore = Probe::made.size();
    auto everyNewProbe = [&](bool alive) {
        for (size_t i = probesBefore; i < Probe::made.size(); ++i)
            if (Probe::made[i].IsNull() == alive) return false;
        return true;
    };
    try {
        build();
    } catch (const std::invalid_argument&) {
        if (count() != before) Fail("a failed build left objects behind");
        if (!everyNewProbe(false)) Fail("a failed build left a component behind");
        return std::nullopt;
    }
    if (!everyNewProbe(true)) Fail("a build lost a component");
    return count() - before;
}

void BuildObject(const ObjectTreeJson::Tree& tree) {
    Scene& active = SceneManager::GetActiveScene();
    auto roots = [&] { return active.rootCount(); };
    const auto atRoot = Added([&] { ObjectTreeJson::Instantiate(tree); }, roots);
    if (atRoot && *atRoot != 1) Fail("an object tree built more or less than one root");

    // Under a parent that moves, turns and scales, keeping world values.
    GameObject* parent = GameObject::Create("parent");
    Transform* t = parent->transform();
    t->SetLocalPosition({1, -2, 3});
    t->SetLocalRotation(Quaternion::Euler(10, 45, -30));
    t->SetLocalScale({2, 0.5f, 1});
    const auto under =
        Added([&] { ObjectTreeJson::Instantiate(tree, t, true); }, [&] { return t->childCount(); });
    if (under.has_value() != atRoot.has_value()) Fail("a tree builds in one place only");
    if (under && *under != 1) Fail("an object tree built more or less than one child");
}

void BuildScene(const ObjectTreeJson::Tree& tree) {
    Scene& scene = SceneManager::CreateScene("fuzz");
    auto roots = [&] { return scene.rootCount(); };
    // Parsed once, built many times: every build of it makes the same roots.
    const auto first = Added([&] { ObjectTreeJson::BuildScene(tree, scene); }, roots);
    const auto second = Added([&] { ObjectTreeJson::BuildScene(tree, scene); }, roots);
    if (first != second) Fail("two builds of one scene file differ");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Debug::SetOutputEnabled(false);
    ComponentFactory::Register<Probe>("Probe");
    ComponentFactory::Register<Marker>("Marker");
    Engine::Reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        BuildObject(*ObjectTreeJson::Parse(text));
    } catch (const std::invalid_argument&) {
    }
    try {
        BuildScene(*ObjectTreeJson::ParseScene(text));
    } catch (const std::invalid_argument&) {
    }
    Probe::made.clear();
    Engine::Reset();
    return 0;
}
