/*
 * Tests how references written in scene and template JSON become pointers to objects, components
 * and assets. The first group parses a tree and builds it directly, answering asset addresses with
 * a lookup function of its own. The second packs the same kinds of file into a bundle with a
 * catalog and loads them by address, so the references pull in further assets. Both rely on one
 * order: build the objects, fill the fields, then call Awake. An asynchronous handle has to be
 * pumped before its result is read, and released at the end so that the final leak check passes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/CatalogFixture.h"
#include "engine/ComponentFactory.h"
#include "engine/DataAsset.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/MeshRenderer.h"
#include "engine/ObjectTreeJson.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

using namespace Orvel;
using namespace Orvel::AddressableAssets;

namespace {

// Empty on purpose: it gives the JSON a second component type to refer to, and a type that a
// reference to a Transform must not satisfy.
class Target : public Behaviour {};

// Refers to an object, components and an asset, and notes what it had by
// the time it woke.
class Linker : public Behaviour {
public:
    // Reads the four references by field name. A field that is left out or null raises no error
    // and leaves its member empty, so a test can supply just the field it is about. A reference
    // that is present but cannot be resolved makes the build throw instead.
    void ApplyFields(const ComponentFields& fields) {
        object = fields.GetObject("object");
        target = fields.GetComponent<Target>("target");
        place = fields.GetComponent<Transform>("place");
        asset = fields.GetAsset("asset");
    }
    void Awake() override {
        awoke = true;
        // Taken at this moment because a check after the build could not tell whether the fields
        // were filled before or after Awake.
        allSetAtAwake = object && target && place && asset;
    }

    // The members start out null, so a field that was never applied shows up as false in
    // allSetAtAwake.
    GameObject* object = nullptr;
    Target* target = nullptr;
    Transform* place = nullptr;
    Ref<Object> asset;
    // Kept apart from allSetAtAwake so that a failure tells "Awake never ran" from "Awake ran too
    // early".
    bool awoke = false;
    bool allSetAtAwake = false;
};

// The names given here must match the "type" and "component" strings in the JSON texts below; both
// fixtures call this before they build anything.
void RegisterTestComponents() {
    ComponentFactory::Register<Target>("Target");
    ComponentFactory::Register<Linker>("Linker");
}

// The linker first, what it names later in the file: every object and
// component of the file exists before the fields are applied.
const char* kLinkedScene = R"({"name": "Linked", "roots": [
    {"name": "Root", "components": [{"type": "Linker", "fields": {
        "object": {"object": "Other/Deep"},
        "target": {"object": "Other", "component": "Target"},
        "place": {"object": "Root/Child", "component": "Transform"},
        "asset": {"asset": "Assets/Materials/red.mat"}}}],
     "children": [{"name": "Child"}]},
    {"name": "Other", "components": [{"type": "Target"}], "children": [{"name": "Deep"}]}]})";

// Builds trees straight from JSON, without a bundle or catalog. The base SetUp runs first, then
// the component types are registered.
class SceneReferences : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterTestComponents();
    }

    // Builds a scene with root A (a Target, and a child B) and root L, whose Linker gets the given
    // JSON object as its fields. Returns the text of the std::invalid_argument, or "no error" when
    // the build succeeds; any other exception escapes and fails the test. A successful build
    // leaves its two roots in the active scene.
    std::string BuildError(const std::string& fields,
                           const ObjectTreeJson::AssetLookup& assets = {}) {
        const std::string json =
            R"({"roots": [{"name": "A", "components": [{"type": "Target"}], "children": [{"name": "B"}]},
                          {"name": "L", "components": [{"type": "Linker", "fields": )" +
            fields + "}]}]}";
        // The count is compared with itself, not with zero, because the active scene may already
        // hold objects from an earlier successful call.
        const int32_t before = SceneManager::GetActiveScene().rootCount();
        try {
            ObjectTreeJson::BuildScene(*ObjectTreeJson::ParseScene(json),
                                       SceneManager::GetActiveScene(), assets);
        } catch (const std::invalid_argument& e) {
            // A and L are sound apart from the one field, so equal counts show that a failed build
            // takes back the roots it had already made.
            EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), before) << "left something";
            return e.what();
        }
        return "no error";
    }
};

TEST_F(SceneReferences, FieldsReachObjectsComponentsAndAssetsBeforeAwake) {
    Material* red = Material::Create("Unlit/Color", "red");
    auto tree = ObjectTreeJson::ParseScene(kLinkedScene);
    // The parsed tree can list the asset addresses it needs before anything is built, which lets a
    // loader fetch them first.
    EXPECT_EQ(tree->assetAddresses(), (std::vector<std::string>{"Assets/Materials/red.mat"}));
    std::vector<std::string> asked;
    // Records each address it is asked for. The check on asked at the end then shows that the
    // build queries the one asset address once and does not send object paths here.
    ObjectTreeJson::BuildScene(*tree, SceneManager::GetActiveScene(), [&](std::string_view a) {
        asked.emplace_back(a);
        return a == "Assets/Materials/red.mat" ? red : nullptr;
    });
    const auto& roots = SceneManager::GetActiveScene().GetRootGameObjects();
    // An ASSERT, since the lines below index roots[0] and roots[1].
    ASSERT_EQ(roots.size(), 2u);
    auto* linker = roots[0]->GetComponent<Linker>();
    ASSERT_NE(linker, nullptr);
    EXPECT_TRUE(linker->awoke);
    EXPECT_TRUE(linker->allSetAtAwake);
    // "Other/Deep" is the first child of the second root, so the path crosses from the linker's
    // own tree into another one.
    EXPECT_EQ(linker->object, roots[1]->transform()->GetChild(0)->gameObject());
    EXPECT_EQ(linker->target, roots[1]->GetComponent<Target>());
    EXPECT_EQ(linker->place, roots[0]->transform()->GetChild(0));
    EXPECT_EQ(linker->asset.Get(), red);
    EXPECT_EQ(asked, (std::vector<std::string>{"Assets/Materials/red.mat"}));
}

// Each case holds one faulty field, and the message has to name the path, component or address at
// fault, or show the form that was expected. The cases cover paths that lead nowhere, a component
// that is absent or of the wrong type, malformed reference objects and assets the lookup does not
// know.
TEST_F(SceneReferences, BrokenReferencesFailTheBuildAndLeaveNothing) {
    Material* red = Material::Create("Unlit/Color", "red");
    auto lookup = [&](std::string_view a) -> Object* { return a == "red" ? red : nullptr; };
    struct Case {
        std::string fields;
        // A fragment of the expected message, searched for with find, so the wording around it may
        // change freely.
        const char* says;
    } cases[] = {
        {R"({"object": {"object": "A/Nope"}})", "'A/Nope', which it lacks"},
        {R"({"object": {"object": "B"}})", "'B', which it lacks"},  // paths start at a root
        {R"({"target": {"object": "A/B", "component": "Target"}})", "'Target' of 'A/B'"},
        {R"({"target": {"object": "A", "component": "Transform"}})", "of another type"},
        {R"({"object": {"object": 3}})", "a reference {\"object\": path}"},
        {R"({"object": "A"})", "a reference {\"object\": path}"},
        {R"({"object": {"object": "A", "extra": 1}})", "a reference {\"object\": path}"},
        {R"({"target": {"object": "A"}})", "\"component\": type}"},
        {R"({"asset": {"asset": ""}})", "a reference {\"asset\": address}"},
        {R"({"asset": {"asset": "blue"}})", "'blue', which did not load"},
    };
    // The BuildError call in the streamed message runs only when the expectation fails; a passing
    // case builds once.
    for (const auto& c : cases)
        EXPECT_NE(BuildError(c.fields, lookup).find(c.says), std::string::npos)
            << c.fields << ": " << BuildError(c.fields, lookup);
    // Without a lookup an asset reference cannot be answered.
    EXPECT_NE(BuildError(R"({"asset": {"asset": "red"}})").find("'red', which did not load"),
              std::string::npos);
    // null is no reference.
    EXPECT_EQ(BuildError(R"({"object": null, "asset": null})"), "no error");
}

// A template has a single root, and its paths begin with that root's own name: "T/In" is the child
// and "T" alone is the root itself. The same rule as for scenes holds, where "B" without its root
// "A" is not found.
TEST_F(SceneReferences, ATemplatesPathsStartAtItsRoot) {
    GameObject* obj = ObjectTreeJson::Instantiate(
        R"({"name": "T", "components": [{"type": "Linker", "fields": {
               "object": {"object": "T/In"}, "place": {"object": "T", "component": "Transform"}}}],
            "children": [{"name": "In"}]})");
    auto* linker = obj->GetComponent<Linker>();
    EXPECT_EQ(linker->object, obj->transform()->GetChild(0)->gameObject());
    EXPECT_EQ(linker->place, obj->transform());
}

// Mesh, material, template, data asset and scene in one bundle, by address.
class BundledReferences : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        RegisterTestComponents();
        // Two floats of four bytes each fill the eight bytes exactly, matching the "count": 2 in
        // cfg.asset.json.
        std::vector<uint8_t> bin(8);
        const float values[] = {2.5f, -1};
        std::memcpy(bin.data(), values, sizeof values);  // little-endian machines only
        // The entries refer to each other by catalog address, not by entry name: rock.prefab names
        // "Assets/World/rock.mesh", which the catalog maps to rock.mesh.json. The binary entry is
        // built from iterators because its bytes include zeros, at which a string made from a
        // plain char pointer would end.
        AddBundle("world.bundle",
                  {{"rock.mesh.json", R"({"vertices": [0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1],
                                    "uv": [0, 0, 1, 0, 0, 1, 1, 1],
                                    "subMeshes": [[0, 1, 2], [1, 3, 2]], "dynamic": true})"},
                   {"trim.mat.json", R"({"shader": "Scene/Trim", "passes": ["Forward", "DepthPre"],
                                   "disabledPasses": ["Forward"]})"},
                   {"rock.prefab.json", R"({"name": "Rock", "components": [
                 {"type": "MeshFilter", "fields": {"mesh": {"asset": "Assets/World/rock.mesh"}}},
                 {"type": "MeshRenderer", "fields": {"material": {"asset": "Assets/World/trim.mat"}}}]})"},
                   {"loop.prefab.json", R"({"name": "Loop", "components": [
                 {"type": "Linker", "fields": {"asset": {"asset": "Assets/World/loop2.prefab"}}}]})"},
                   {"loop2.prefab.json", R"({"name": "Loop2", "components": [
                 {"type": "Linker", "fields": {"asset": {"asset": "Assets/World/loop.prefab"}}}]})"},
                   {"lost.prefab.json", R"({"name": "Lost", "components": [
                 {"type": "MeshFilter", "fields": {"mesh": {"asset": "Assets/World/none.mesh"}}}]})"},
                   {"cfg.asset.json",
                    R"({"WorldSize": [0, 0, 1200, 1200], "data": {"bin": 0, "count": 2}})"},
                   {"cfg.asset.json.bin", std::string(bin.begin(), bin.end())},
                   {"world.scene.json", R"({"name": "World", "roots": [
                 {"name": "Root", "components": [{"type": "Linker", "fields": {
                     "object": {"object": "Root"}, "target": {"object": "Root", "component": "Target"},
                     "place": {"object": "Root", "component": "Transform"},
                     "asset": {"asset": "Assets/World/cfg.asset"}}}, {"type": "Target"}]}]})"}});
        // Only the first row spells out std::tuple; the element type of the list is deduced from
        // it and the other rows convert to it. The companion cfg.asset.json.bin gets no address of
        // its own, so it can be reached only through cfg.asset.
        for (auto [address, type, entry] : {std::tuple{"rock.mesh", "Mesh", "rock.mesh.json"},
                                            {"trim.mat", "Material", "trim.mat.json"},
                                            {"rock.prefab", "GameObject", "rock.prefab.json"},
                                            {"loop.prefab", "GameObject", "loop.prefab.json"},
                                            {"loop2.prefab", "GameObject", "loop2.prefab.json"},
                                            {"lost.prefab", "GameObject", "lost.prefab.json"},
                                            {"cfg.asset", "DataAsset", "cfg.asset.json"},
                                            {"world.scene", "Scene", "world.scene.json"}})
            assets_.push_back(
                {std::string("Assets/World/") + address, type, "world.bundle", entry});
        // Comes last, after the bundle and all the asset rows are in place.
        WriteCatalog();
    }
};

// Loading the template alone must bring in its mesh and material. The mesh has 12 coordinates,
// hence 4 vertices, and its largest corner is (1, 0, 1). Of the two passes of the material, the
// one listed under "disabledPasses" has to come out switched off.
TEST_F(BundledReferences, ATemplateCarriesItsMeshAndMaterialByAddress) {
    auto rock = Addressables::LoadAssetAsync<GameObject>("Assets/World/rock.prefab");
    Pump(rock);
    ASSERT_EQ(rock.Status(), AsyncOperationStatus::Succeeded) << rock.OperationExceptionText();
    auto* filter = rock.Result()->GetComponent<MeshFilter>();
    auto* renderer = rock.Result()->GetComponent<MeshRenderer>();
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(renderer, nullptr);
    // The Ref does not keep the mesh alive. That is what allows the IsNull checks at the end to
    // see it destroyed.
    Ref<Mesh> mesh = filter->sharedMesh();
    ASSERT_FALSE(mesh.IsNull());
    EXPECT_EQ(mesh->vertexCount(), 4);
    EXPECT_EQ(mesh->subMeshCount(), 2);
    EXPECT_EQ(mesh->GetTriangles(1), (std::vector<int32_t>{1, 3, 2}));
    EXPECT_EQ(mesh->uv()[3], (Vector2{1, 1}));
    EXPECT_TRUE(mesh->isDynamic());
    EXPECT_EQ(mesh->bounds().max(), (Vector3{1, 0, 1}));
    Ref<Material> material = renderer->sharedMaterial();
    ASSERT_FALSE(material.IsNull());
    EXPECT_EQ(material->shaderName(), "Scene/Trim");
    EXPECT_TRUE(material->GetShaderPassEnabled("DepthPre"));
    EXPECT_FALSE(material->GetShaderPassEnabled("Forward"));

    // Instances share the template's assets.
    auto instance = Addressables::InstantiateAsync("Assets/World/rock.prefab");
    Pump(instance);
    ASSERT_NE(instance.Result(), nullptr) << instance.OperationExceptionText();
    EXPECT_EQ(instance.Result()->GetComponent<MeshFilter>()->sharedMesh(), mesh.Get());

    // Both handles hold the shared assets, so both are released before the mesh and material are
    // expected to go. The frame in between gives the destruction time to happen.
    Addressables::Release(instance);
    Addressables::Release(rock);
    Frames(1);
    EXPECT_TRUE(mesh.IsNull());
    EXPECT_TRUE(material.IsNull());
    ExpectAllReleased();
}

// The number list in "data" comes from the binary entry, while "WorldSize" is read from the JSON
// itself. Getting 2.5 and -1 back shows that the two were joined.
TEST_F(BundledReferences, DataAssetsLoadWithTheirCompanion) {
    auto cfg = Addressables::LoadAssetAsync<DataAsset>("Assets/World/cfg.asset");
    Pump(cfg);
    ASSERT_NE(cfg.Result(), nullptr) << cfg.OperationExceptionText();
    EXPECT_EQ(cfg.Result()->GetName(), "cfg");
    EXPECT_EQ(cfg.Result()->root().GetRect("WorldSize"), (Rect{0, 0, 1200, 1200}));
    EXPECT_EQ(cfg.Result()->root().GetFloats("data"), (std::vector<float>{2.5f, -1}));
    Addressables::Release(cfg);
    ExpectAllReleased();
}

// The linker also names a Target listed after it on the same object, so the component has to exist
// before the fields are applied. The data asset must have finished loading by then as well.
TEST_F(BundledReferences, AScenesAssetsLoadBeforeItsComponentsWake) {
    auto scene = Addressables::LoadSceneAsync("Assets/World/world.scene", LoadSceneMode::Additive);
    Pump(scene);
    ASSERT_EQ(scene.Status(), AsyncOperationStatus::Succeeded) << scene.OperationExceptionText();
    GameObject* root = scene.Result().GetScene()->GetRootGameObjects().at(0);
    auto* linker = root->GetComponent<Linker>();
    EXPECT_TRUE(linker->allSetAtAwake);
    // Copied out because the linker belongs to the scene and must not be read after the unload,
    // whereas the copy can still be asked whether the asset is gone.
    Ref<Object> asset = linker->asset;
    ASSERT_NE(dynamic_cast<DataAsset*>(asset.Get()), nullptr);
    auto unload = Addressables::UnloadSceneAsync(scene);
    Pump(unload);
    Frames(1);
    EXPECT_TRUE(asset.IsNull());
    ExpectAllReleased();
}

// The first template names a mesh that has no catalog row. The second needs loop2.prefab, which
// needs loop.prefab again; that load has to end in a failure instead of waiting on itself forever.
TEST_F(BundledReferences, MissingAndCircularReferencesFailTheLoad) {
    struct Case {
        const char* address;
        const char* says;
    } cases[] = {
        {"Assets/World/lost.prefab", "refers to 'Assets/World/none.mesh', which did not load"},
        {"Assets/World/loop.prefab", "which refers back to it"},
    };
    for (const auto& c : cases) {
        auto load = Addressables::LoadAssetAsync<GameObject>(c.address);
        Pump(load);
        EXPECT_EQ(load.Status(), AsyncOperationStatus::Failed);
        EXPECT_NE(load.OperationExceptionText().find(c.says), std::string::npos)
            << load.OperationExceptionText();
        // A failed handle is released like a successful one, or the check after the loop would
        // still find it.
        Addressables::Release(load);
    }
    Frames(1);
    ExpectAllReleased();
}

}  // namespace
