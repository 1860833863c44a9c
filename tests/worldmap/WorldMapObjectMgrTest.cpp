// The map entities: set-up, the entity command table's records on active
// and deactivated entities, attachments and their screen placement, tilting,
// picking, clearing, and objects destroyed from outside.
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/HostSendMsgToLua.h"
#include "core/HostState.h"
#include "engine/ComponentFactory.h"
#include "engine/ObjectTreeJson.h"
#include "engine/Time.h"
#include "engine/physics/Physics.h"
#include "engine/text/SdfSettings.h"
#include "files/AssetPackageFixture.h"
#include "files/assets/AddressableSpriteLoader.h"
#include "mapui/MapUIComponents.h"
#include "mapui/NGraphics.h"
#include "native/LuaEnv.h"
#include "support/SyntheticSdfFont.h"
#include "worldmap/support/MapScriptSceneTest.h"
#include "worldmap/support/WorldMapObjectScene.h"

namespace {

using MapUI::MapImage;
using MapUI::MapSdfText;
using Orvel::Vector3;
using Scene = WorldMapObjectScene;

// Attachments are placed at viewport fraction times root size. The tests that expect them at
// kCentreX and kCentreY hold only while the root is as large as the screen.
constexpr float kRootWidth = 1280, kRootHeight = 720, kCanvasScale = 2;

// Widget ids of the entity table.
constexpr double kText = 1, kIcon = 2, kGroup = 3, kBody = 4, kModel = 5, kView = 6, kMissing = 7,
                 kBar = 8, kFlag = 9, kUnnamed = 99;
// Value ids.
constexpr double kHello = 1, kSprite = 2;
// Registered as value 2, so kSprite in a record selects this address.
constexpr const char* kOkAddress = "Assets/Arts/UI/Textures/Common/btn_ok.png";

// The ground origin is the centre of the known camera's view.
constexpr float kCentreX = Scene::kScreenWidth / 2, kCentreY = Scene::kScreenHeight / 2;

// Drives the entity manager the way the scripts do: objects are registered by direct calls, then
// changed through records written to the shared table and applied by the manager's LateUpdate.
// Base picks the surroundings, the bare engine or an asset catalog. Names from the base need
// this-> because it depends on the template argument.
template <class Base>
class EntitySceneTest : public MapScriptSceneTest<Base, Scene> {
protected:
    void SetUp() override {
        MapScriptSceneTest<Base, Scene>::SetUp();
        scene_.Build(this->map_, this->worldContainer_, this->font_, this->camera_);
        mgr_ = scene_.mgr;
        // Ids are places in these lists counted from 1, so the order must match the constants
        // above: Text_name is widget 1 and Body/Flag widget 9, hello is value 1. Id 99 is left
        // unnamed for the tests of unknown ids.
        mgr_->InitMgr(scene_.canvas, kRootWidth, kRootHeight, kCanvasScale, this->table_,
                      this->List({"hello", kOkAddress}),
                      this->List({"Text_name", "Image_icon", "Group", "Body", "modelObject",
                                  "uiModelView", "Missing", "Group/Image_bar", "Body/Flag"}));
    }

    // Writes the records from slot 1 on and applies them in the next frame.
    void Pass(const Records& records) {
        Write(records);
        // A whole frame also runs the widget layer, which may use up the dirty flags the pass has
        // raised.
        this->Frames(1);
    }
    // The same pass run at once, before the widget layer's rebuild.
    void PassNow(const Records& records) {
        Write(records);
        // Applies the records without a frame, so a test can still see the flags the pass raised.
        mgr_->LateUpdate();
    }
    // A record is {id, opcode, arguments...}. The id is an entity's, or an attachment's for
    // opcodes 15, 16 and 21. The base version is named in full because this one hides it.
    void Write(const Records& records) { MapScriptSceneTest<Base, Scene>::Write(*mgr_, records); }

    // An entity with a model ("m<id>") and a widget tree ("w<id>"), each
    // when asked for; registered, not active.
    WorldMapObject* Make(int32_t id, bool model = true, bool tree = true) {
        const std::string n = std::to_string(id);
        mgr_->CreateWorldMapObjectNew(id, model ? scene_.MakeModel("m" + n) : nullptr,
                                      tree ? scene_.MakeWidgetTree("w" + n) : nullptr);
        return mgr_->Find(id);
    }
    WorldMapObject* MakeActive(int32_t id) {
        WorldMapObject* entity = Make(id);
        // Opcode 8 activates. The entity must be registered before the pass, or the record would
        // be skipped.
        Pass({{static_cast<double>(id), 8, 0, 0}});
        return entity;
    }
    Orvel::GameObject* Attachment(int32_t id) {
        Orvel::GameObject* obj = scene_.MakeAttachment("a" + std::to_string(id));
        // Registers the object under an attachment id; no entity uses it until an opcode 17 record
        // binds it.
        mgr_->CreateWorldMapAttachment(id, obj);
        return obj;
    }

    Orvel::GameObject* Model(int32_t id) const { return mgr_->Find(id)->modelView.Get(); }
    MapUI::Container* Tree(int32_t id) const { return mgr_->Find(id)->uiWorldContainer.Get(); }
    // A node by path under the model, else under the tree, bypassing the
    // entity's cache.
    Orvel::Transform* Node(int32_t id, const std::string& path) const {
        // Needs a live model, and a live tree as well when the path is not under the model. The
        // model is searched first, so a name present in both gives the model's node.
        if (Orvel::Transform* t = Model(id)->transform()->Find(path)) return t;
        return Tree(id)->transform()->Find(path);
    }
    template <class T>
    T* Widget(int32_t id, const std::string& path) const {
        return Node(id, path)->gameObject()->template GetComponent<T>();
    }
    std::vector<int32_t> ActiveIds() const {
        std::vector<int32_t> ids;
        // Keeps the set's own order, which is the order of activation, so tests can compare whole
        // lists.
        mgr_->objDic.ForEach([&](int32_t id, const WorldMapObject&) { ids.push_back(id); });
        return ids;
    }

    Scene scene_;
    WorldMapObjectMgr* mgr_ = nullptr;
};

using WorldMapObjectMgrTest = EntitySceneTest<EngineTest>;

void ExpectNear(const Vector3& got, const Vector3& want) {
    // The tolerance absorbs rounding from projections and angle conversions; values merely copied
    // are compared exactly elsewhere.
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}

// ---- set-up and roots ----

TEST_F(WorldMapObjectMgrTest, SetUpPutsTheScreenRootUnderTheCanvasAtItsLocalPlaceAndScaleOne) {
    EXPECT_EQ(WorldMapObjectMgr::_instance.Get(), mgr_);
    EXPECT_EQ(scene_.uiRoot->parent(), scene_.canvas);
    // Moving the root under the canvas keeps its local position, not its place in the world.
    EXPECT_EQ(scene_.uiRoot->localPosition(), Scene::kUiRootPosition);
    EXPECT_EQ(scene_.uiRoot->localScale(), Vector3::one());
    EXPECT_EQ(mgr_->rootWidth, kRootWidth);
    EXPECT_EQ(mgr_->rootHeight, kRootHeight);
    EXPECT_EQ(mgr_->canvasScale, kCanvasScale);
    // The last widget and the last value show that both lists were numbered from 1 without a gap.
    EXPECT_EQ(*mgr_->buffer.WidgetName(9), "Body/Flag");
    EXPECT_EQ(*mgr_->buffer.ValueStr(2), kOkAddress);
    // The null canvas is what is refused here; the lists are empty and could not cause an error.
    EXPECT_THROW(mgr_->InitMgr(nullptr, 1, 1, 1, table_, {}, {}), std::invalid_argument);
}

TEST_F(WorldMapObjectMgrTest, ThePassSendsMessage23AndLowersTheFlag) {
    // Even an empty pass has to notify the scripts and lower the flag.
    Pass({});
    EXPECT_FALSE(mgr_->buffer.refreshTag);
    // The joined list equals a bare 23, so the message went out once and nothing else was sent.
    EXPECT_EQ(env_.DoString("return table.concat(received, ',')")[0].As<std::string>(), "23");
}

TEST_F(WorldMapObjectMgrTest, GetRootTransformChoosesByIndexAndAnyOtherGivesTheFarRoot) {
    const struct {
        int32_t index;
        Orvel::Transform* root;
    } cases[] = {{0, scene_.uiRoot},
                 {1, scene_.objRoot->transform()},
                 {2, scene_.attachRoot0},
                 {3, scene_.attachRoot1},
                 {-1, scene_.objRootLod1->transform()},
                 {4, scene_.objRootLod1->transform()}};
    // Indices 0 to 3 name their own roots. Values outside that range, such as -1 and 4, fall back
    // to the far model root and raise no error.
    for (const auto& c : cases) EXPECT_EQ(mgr_->GetRootTransform(c.index), c.root) << c.index;
}

TEST_F(WorldMapObjectMgrTest, RootSwitchesReachTheModelRootTheFirstAttachmentRootAndTheWorld) {
    // Both switches are thrown together, so the checks pin their combined reach and not which of
    // them does what. The second attachment root must stay on.
    mgr_->SetRootNodeActive(false);
    mgr_->SetUiRootNodeActive(false);
    EXPECT_FALSE(scene_.objRoot->activeSelf());
    EXPECT_FALSE(scene_.attachRoot0->gameObject()->activeSelf());
    EXPECT_TRUE(scene_.attachRoot1->gameObject()->activeSelf());
    EXPECT_FALSE(worldContainer_->Visible());
    mgr_->SetRootNodeActive(true);
    mgr_->SetUiRootNodeActive(true);
    EXPECT_TRUE(scene_.objRoot->activeSelf());
    EXPECT_TRUE(scene_.attachRoot0->gameObject()->activeSelf());
    EXPECT_TRUE(worldContainer_->Visible());
}

TEST_F(WorldMapObjectMgrTest, OnlyTheLiveManagerIsTheInstance) {
    Orvel::GameObject* second = Scene::Child(map_, "second");
    auto* other = second->AddComponent<WorldMapObjectMgr>();
    // The newest manager takes over the instance while the older one is still alive.
    EXPECT_EQ(WorldMapObjectMgr::_instance.Get(), other);
    // Destroying the older manager must not clear the instance, since it no longer refers to that
    // manager. Clearing it regardless would cut off the new one.
    Orvel::Object::DestroyImmediate(scene_.mgrObject);
    EXPECT_EQ(WorldMapObjectMgr::_instance.Get(), other);
    Orvel::Object::DestroyImmediate(second);
    EXPECT_EQ(WorldMapObjectMgr::_instance.Get(), nullptr);
}

TEST_F(WorldMapObjectMgrTest, ASceneFileSetsTheManagersFields) {
    // The types must be registered first, or the loader could not turn the type names in the JSON
    // into components.
    MapUI::RegisterMapUIComponents();
    Orvel::ComponentFactory::Register<WorldMapObjectMgr>(WorldMapObjectMgr::TypeName);
    // References are paths from the top of the tree, name included, and an entry without
    // "component" means the game object itself. The manager's entry comes before the children it
    // points to, so references can be filled in only after the tree is built.
    Orvel::GameObject* loadedScene = Orvel::ObjectTreeJson::Instantiate(R"({
      "name": "map",
      "components": [{"type": "WorldMapObjectMgr", "fields": {
        "worldUIRoot": {"object": "map/world", "component": "MapUI.Container"},
        "commonRoot": {"object": "map/common"},
        "commonEffectRoot": {"object": "map/effects"},
        "objRoot": {"object": "map/obj", "component": "Transform"},
        "objRootLod1": {"object": "map/far", "component": "Transform"},
        "uiRoot": {"object": "map/ui", "component": "RectTransform"},
        "uiObjAttachRoot0": {"object": "map/ui/a0", "component": "RectTransform"},
        "uiObjAttachRoot1": {"object": "map/ui/a1", "component": "RectTransform"},
        "mainCamera": {"object": "map/camera", "component": "Camera"}}}],
      "children": [
        {"name": "world", "components": [{"type": "MapUI.Container"}]},
        {"name": "common"}, {"name": "effects"}, {"name": "obj"}, {"name": "far"},
        {"name": "camera", "components": [{"type": "Camera"}]},
        {"name": "ui", "components": [{"type": "RectTransform"}], "children": [
          {"name": "a0", "components": [{"type": "RectTransform"}]},
          {"name": "a1", "components": [{"type": "RectTransform"}]}]}]})");
    auto* loaded = loadedScene->GetComponent<WorldMapObjectMgr>();
    ASSERT_NE(loaded, nullptr);
    // Find starts below this transform, so its paths lack the leading "map/" of the JSON.
    const Orvel::Transform* t = loadedScene->transform();
    const auto object = [&](const char* path) { return t->Find(path)->gameObject(); };
    EXPECT_EQ(loaded->worldUIRoot.Get(), object("world")->GetComponent<MapUI::Container>());
    EXPECT_EQ(loaded->commonRoot.Get(), object("common"));
    EXPECT_EQ(loaded->commonEffectRoot.Get(), object("effects"));
    EXPECT_EQ(loaded->objRoot.Get(), t->Find("obj"));
    EXPECT_EQ(loaded->objRootLod1.Get(), t->Find("far"));
    EXPECT_EQ(loaded->uiRoot.Get(), t->Find("ui"));
    EXPECT_EQ(loaded->uiObjAttachRoot0.Get(), t->Find("ui/a0"));
    EXPECT_EQ(loaded->uiObjAttachRoot1.Get(), t->Find("ui/a1"));
    EXPECT_EQ(loaded->mainCamera.Get(), object("camera")->GetComponent<Orvel::Camera>());
    // Loading also replaces the fixture's manager as the instance.
    EXPECT_EQ(WorldMapObjectMgr::_instance.Get(), loaded);
}

// ---- registration ----

TEST_F(WorldMapObjectMgrTest, ANewEntityAppendsItsWidgetTreeAndIsNotActive) {
    // The container may already have children, so growth is measured from its present size.
    const size_t before = worldContainer_->_children.size();
    WorldMapObject* entity = Make(1);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(worldContainer_->_children.size(), before + 1);
    EXPECT_EQ(worldContainer_->_children.back().Get(), Tree(1));
    EXPECT_TRUE(Tree(1)->initialised());
    EXPECT_EQ(entity->boxCollider.Get(), Model(1)->GetComponent<Orvel::BoxCollider>());
    // Not yet active and removed are different states: a new entity is missing from objDic, yet
    // its isRemove is false.
    EXPECT_FALSE(entity->isRemove);
    EXPECT_TRUE(mgr_->objDic.empty());
    // Model and tree may both be null. The entity is still registered and simply has no collider.
    EXPECT_EQ(Make(2, false, false)->GetBoxCollider(), nullptr);
    // Never activated, it still takes records.
    Pass({{1, 2, kText, kHello}, {1, 10, kBody, 3}});
    EXPECT_EQ(Widget<MapSdfText>(1, "Text_name")->text(), u"hello");
    EXPECT_EQ(Node(1, "Body")->localScale(), (Vector3{3, 3, 3}));
}

TEST_F(WorldMapObjectMgrTest, TheColliderIsTheFirstUnderActiveChildrenAlsoOfAHiddenModel) {
    Orvel::GameObject* model = Scene::Child(scene_.objRoot, "bare");
    // First in child order, but inactive, so the search has to pass over its collider.
    Orvel::GameObject* hidden = Scene::Child(model, "hidden", false);
    hidden->AddComponent<Orvel::BoxCollider>();
    Orvel::GameObject* shown = Scene::Child(model, "shown");
    auto* wanted = Scene::Child(shown, "deep")->AddComponent<Orvel::BoxCollider>();
    // The model's own switch is off too, which must not stop the search: only the children's
    // switches count.
    model->SetActive(false);
    mgr_->CreateWorldMapObjectNew(1, model, nullptr);
    EXPECT_EQ(mgr_->Find(1)->GetBoxCollider(), wanted);
}

TEST_F(WorldMapObjectMgrTest, RepeatedIdsAreErrorsAndTheEarlierEntryStays) {
    Make(1);
    Orvel::GameObject* first = Model(1);
    // Counted after the first entity's tree went in, so a further tree would show as a difference.
    const size_t trees = worldContainer_->_children.size();
    Orvel::GameObject* orphan = scene_.MakeWidgetTree("orphan");
    // The id is checked before the tree is attached or initialised. In the other order a failed
    // call would leave a tree in the world that no entity owns.
    EXPECT_THROW(mgr_->CreateWorldMapObjectNew(1, scene_.MakeModel("other"), orphan),
                 std::invalid_argument);
    EXPECT_EQ(Model(1), first);
    EXPECT_EQ(worldContainer_->_children.size(), trees) << "no orphan tree on screen";
    EXPECT_FALSE(orphan->GetComponent<MapUI::Container>()->initialised());

    Orvel::GameObject* a = Attachment(5);
    EXPECT_THROW(mgr_->CreateWorldMapAttachment(5, scene_.MakeAttachment("b")),
                 std::invalid_argument);
    EXPECT_EQ(mgr_->attachmentMgr.at(5).Get(), a);

    EXPECT_THROW(mgr_->AddVauleStrDic(1, "again"), std::invalid_argument);
    // Key 3 is free after the two values from set-up, so this call succeeds between the two
    // refused ones.
    mgr_->AddVauleStrDic(3, "world");
    EXPECT_EQ(*mgr_->buffer.ValueStr(1), "hello");
    // Set-up numbers its values from 1 again, so "x" would take the key that "hello" already
    // holds.
    EXPECT_THROW(mgr_->InitMgr(scene_.canvas, 1, 1, 1, table_, List({"x"}), {}),
                 std::invalid_argument)
        << "a key repeated across set-up calls";
    EXPECT_EQ(*mgr_->buffer.ValueStr(1), "hello");
}

TEST_F(WorldMapObjectMgrTest, AWidgetTreeWithoutAContainerIsRefusedBeforeAnythingChanges) {
    Orvel::GameObject* plain = Scene::Child(scene_.worldObject, "plain");
    // The container is looked for before the entity is stored, so the refused id is not left half
    // registered.
    EXPECT_THROW(mgr_->CreateWorldMapObjectNew(1, nullptr, plain), std::invalid_argument);
    EXPECT_EQ(mgr_->Find(1), nullptr);
    EXPECT_THROW(mgr_->CreateWorldMapAttachment(2, nullptr), std::invalid_argument);
}

// ---- the records ----

// One record's effect on an active entity and on a deactivated one.
struct OpcodeCase {
    // Also the key by which Applied picks its check, so a new case needs a branch there with the
    // same text.
    const char* name;
    std::vector<double> record;  // slot 1 is filled in with the entity id
    // Whether the record still takes effect after the entity has been activated and then
    // deactivated.
    bool whileDeactivated;
};

// Pairs each record in the opcode table with a check on the scene. Applied reads the nodes
// directly through Node and Widget, so a mistake in the entity's own node cache cannot hide
// itself.
class EntityOpcodeTest : public WorldMapObjectMgrTest {
protected:
    // Whether the case's effect shows on entity `id`.
    bool Applied(const std::string& name, int32_t id) {
        const auto near = [](float a, float b) { return std::fabs(a - b) < 1e-5f; };
        if (name == "2 text") return Widget<MapSdfText>(id, "Text_name")->text() == u"hello";
        if (name == "3 number") return Widget<MapSdfText>(id, "Text_name")->text() == u"12";
        // The position has to reach three places: the model, the widget tree and the entity's own
        // field. Arguments 10 and 20 are x and z.
        if (name == "4 position")
            return Model(id)->transform()->localPosition() == Vector3{10, 0, 20} &&
                   Tree(id)->transform()->localPosition() == Vector3{10, 0, 20} &&
                   mgr_->Find(id)->position == Vector3{10, 0, 20};
        // The loader component on the node is evidence enough; this fixture does not wait for a
        // sprite to load.
        if (name == "5 image") return Loader(id, "Image_icon") != nullptr;
        if (name == "7 widget hidden") return !Widget<MapImage>(id, "Image_icon")->Visible();
        if (name == "7 plain node hidden")
            return !Node(id, "Body/Flag")->gameObject()->activeSelf();
        if (name == "7 view shown") return Tree(id)->Visible();
        if (name == "9 model offset")
            return Model(id)->transform()->localPosition() == Vector3{3, 0, 4};
        if (name == "10 node scale") return Node(id, "Body")->localScale() == Vector3{3, 3, 3};
        if (name == "10 model scale")
            return Model(id)->transform()->localScale() == Vector3{3, 3, 3};
        if (name == "11 model sprite") return Loader(id, "Body") != nullptr;
        // The record carries three colour parts, and the resulting alpha is 1.
        if (name == "12 text colour")
            return Widget<MapSdfText>(id, "Text_name")->m_fontColor ==
                   Orvel::Color{0.25f, 0.5f, 0.75f, 1};
        if (name == "13 image colour")
            return Widget<MapImage>(id, "Image_icon")->color == Orvel::Color{0.25f, 0.5f, 0.75f, 1};
        // For a node inside the tree the two numbers are x and y, whereas for the whole view they
        // are x and z on the ground.
        if (name == "14 node offset")
            return Node(id, "Image_icon")->localPosition() == Vector3{5, 7, 0};
        if (name == "14 view offset")
            return Tree(id)->transform()->localPosition() == Vector3{5, 0, 7};
        if (name == "18 fill") return near(Widget<MapImage>(id, "Image_icon")->fillAmount(), 0.25f);
        if (name == "19 size")
            return Widget<MapImage>(id, "Image_icon")->size == Orvel::Vector2{30, 15};
        if (name == "20 text alpha")
            return near(Widget<MapSdfText>(id, "Text_name")->m_alpha, 0.5f);
        if (name == "20 image alpha")
            return near(Widget<MapImage>(id, "Image_icon")->graphics->alpha(), 0.5f);
        // The record names the group, but the check reads the image inside it: a container passes
        // its alpha down.
        if (name == "20 container alpha")
            return near(Widget<MapImage>(id, "Group/Image_bar")->graphics->alpha(), 0.5f);
        // A case without a check fails loudly; a bare false would look right for a deactivated
        // entity.
        ADD_FAILURE() << "no check for " << name;
        return false;
    }
    AddressableSpriteLoader* Loader(int32_t id, const std::string& path) const {
        return Node(id, path)->gameObject()->GetComponent<AddressableSpriteLoader>();
    }
};

// Slot 1 is a placeholder the test overwrites. Of these opcodes only 7 (visibility) and 10 (scale)
// still work on a deactivated entity; the others are skipped until it is active again.
const OpcodeCase kOpcodes[] = {
    {"2 text", {0, 2, kText, kHello}, false},
    {"3 number", {0, 3, kText, 12}, false},
    {"4 position", {0, 4, 0, 10, 20, 1}, false},
    {"5 image", {0, 5, kIcon, kSprite, 1}, false},
    {"7 widget hidden", {0, 7, kIcon, 0}, true},
    {"7 plain node hidden", {0, 7, kFlag, 0}, true},
    {"7 view shown", {0, 7, kView, 1}, true},
    {"9 model offset", {0, 9, 3, 4}, false},
    {"10 node scale", {0, 10, kBody, 3}, true},
    {"10 model scale", {0, 10, kModel, 3}, true},
    {"11 model sprite", {0, 11, kBody, kSprite}, false},
    {"12 text colour", {0, 12, kText, 0.25, 0.5, 0.75}, false},
    {"13 image colour", {0, 13, kIcon, 0.25, 0.5, 0.75}, false},
    {"14 node offset", {0, 14, kIcon, 5, 7}, false},
    {"14 view offset", {0, 14, kView, 5, 7}, false},
    {"18 fill", {0, 18, kIcon, 0.25}, false},
    {"19 size", {0, 19, kIcon, 30, 15}, false},
    {"20 text alpha", {0, 20, kText, 0.5}, false},
    {"20 image alpha", {0, 20, kIcon, 0.5}, false},
    {"20 container alpha", {0, 20, kGroup, 0.5}, false},
};

TEST_F(EntityOpcodeTest, EachRecordChangesAnActiveEntityAndOnlySomeADeactivatedOne) {
    int32_t id = 10;
    for (const OpcodeCase& c : kOpcodes) {
        SCOPED_TRACE(c.name);
        // Each case gets two fresh ids, 10 and 11, then 12 and 13, so no effect carries over from
        // an earlier case.
        const int32_t active = id++, deactivated = id++;
        MakeActive(active);
        Make(deactivated);
        // Records apply in order, so one pass activates the entity and then deactivates it.
        // Registering alone would not do, because an entity that was never activated still takes
        // records.
        Pass({{static_cast<double>(deactivated), 8, 0, 0},
              {static_cast<double>(deactivated), 6, 0, 0}});
        // "7 view shown" shows the tree that deactivation hid; hide the
        // active one's first so both start hidden.
        if (c.record[1] == 7 && c.record[2] == kView) Tree(active)->SetVisible(false);
        // Without these checks a case whose effect was there from the start would pass whatever
        // the record did.
        ASSERT_FALSE(Applied(c.name, active)) << "already so before the record";
        ASSERT_FALSE(Applied(c.name, deactivated)) << "already so before the record";
        std::vector<double> a = c.record, d = c.record;
        a[0] = active;
        d[0] = deactivated;
        Pass({a, d});
        EXPECT_TRUE(Applied(c.name, active));
        EXPECT_EQ(Applied(c.name, deactivated), c.whileDeactivated);
    }
}

TEST_F(EntityOpcodeTest, OpcodeThreeWritesTheNumberAsTheMapShowsIt) {
    MakeActive(1);
    // 12.0 loses its decimal part, and 1.5e7 is written with a capital E, a sign and two exponent
    // digits.
    for (auto [number, text] : {std::pair{12.0, u"12"}, {0.5, u"0.5"}, {1.5e7, u"1.5E+07"}}) {
        Pass({{1, 3, kText, number}});
        EXPECT_EQ(Widget<MapSdfText>(1, "Text_name")->text(), text) << number;
    }
}

TEST_F(EntityOpcodeTest, OffsetsAddToThePositionForTheModelAndTheWidgetTree) {
    MakeActive(1);
    // All four apply in one pass. From (10, 0, 20) the model goes to (13, 0, 24) by its offset 3,
    // 4 and the tree to (15, 0, 27) by 5, 7. The icon moves in its parent's space, so it ends at
    // (5, 7, 0).
    Pass({{1, 4, 0, 10, 20, 1}, {1, 9, 3, 4}, {1, 14, kView, 5, 7}, {1, 14, kIcon, 5, 7}});
    EXPECT_EQ(Model(1)->transform()->localPosition(), (Vector3{13, 0, 24}));
    EXPECT_EQ(Tree(1)->transform()->localPosition(), (Vector3{15, 0, 27}));
    EXPECT_EQ(Node(1, "Image_icon")->localPosition(), (Vector3{5, 7, 0}));
    // View offsets add to the current place, not to the entity's position: 15 + 5 = 20 and 27 + 7
    // = 34. Scripts must send a change and not a target.
    Pass({{1, 14, kView, 5, 7}});
    EXPECT_EQ(Tree(1)->transform()->localPosition(), (Vector3{20, 0, 34})) << "adds again";
}

TEST_F(EntityOpcodeTest, MovingWidgetsAsksTheWidgetLayerToSortAndMeasureAgain) {
    MakeActive(1);
    Make(2, true, false);
    auto* bar = Widget<MapImage>(1, "Group/Image_bar");
    // Lets the work left over from creation finish, so the flag cleared next is raised again only
    // by the passes below.
    Frames(1);
    manager_->_batchingDirty = false;
    // Entity 2 has a model but no tree, so moving it gives the widget layer nothing to sort.
    PassNow({{2, 4, 0, 1, 1, 0}});
    EXPECT_FALSE(manager_->_batchingDirty) << "no widget tree moved";
    PassNow({{1, 4, 0, 1, 1, 0}});
    EXPECT_TRUE(manager_->_batchingDirty);
    // Cleared by hand, so that a true value below can come only from the container's record.
    bar->boundDirty = false;
    PassNow({{1, 14, kBar, 1, 1}});
    EXPECT_FALSE(bar->boundDirty) << "an image is no container";
    // The mark is read on the child image, which shows that the container's move reaches what is
    // inside it.
    PassNow({{1, 14, kGroup, 1, 1}});
    EXPECT_TRUE(bar->boundDirty) << "the container marks its tree";
}

TEST_F(EntityOpcodeTest, ARecordForAnUnregisteredIdIsSkippedWholeAndTheNextApplies) {
    MakeActive(1);
    // A skipped record must still use up its full length: six slots for opcode 4, five for opcode
    // 5, four for an unknown one. If {99, 4, 1, 10, 8, 0} were skipped as four slots, the next
    // read would take 8 as an id and 0 as an opcode.
    const Records skipped[] = {
        {{kUnnamed, 2, kText, kHello}},
        {{kUnnamed, 5, kIcon, kSprite, 1}},
        {{kUnnamed, 4, 1, 10, 8, 0}},
        {{kUnnamed, 77, 1, 10}},     // an unknown opcode is 4 slots long
        {{kUnnamed, 4.5, 1, 10}},    // so is one that is not an integer
        {{1, 2, kUnnamed, kHello}},  // unknown widget id
        {{1, 2, kText, kUnnamed}},   // unknown value id
    };
    // Grows by one per round, so a scale left from the round before cannot pass for the new one.
    double scale = 2;
    for (const Records& r : skipped) {
        SCOPED_TRACE(r[0][1]);
        Records records = r;
        // Misread, had the skip been off by a slot.
        records.push_back({1, 10, kBody, scale});
        Pass(records);
        EXPECT_EQ(Node(1, "Body")->localScale(),
                  (Vector3{float(scale), float(scale), float(scale)}));
        // Text and position must keep their starting values, which shows that the skipped record
        // did nothing in part either.
        EXPECT_EQ(Widget<MapSdfText>(1, "Text_name")->text(), u"name");
        EXPECT_EQ(Model(1)->transform()->localPosition(), Vector3::zero());
        ++scale;
    }
}

TEST_F(EntityOpcodeTest, TwoActivationsLeaveOneEntryAndDeactivationTakesItOut) {
    Make(1);
    Make(2);
    // The second activation of 2 neither adds an entry nor moves it, so the order stays 2, 1.
    Pass({{2, 8, 0, 0}, {1, 8, 0, 0}, {2, 8, 0, 0}});
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{2, 1}));
    EXPECT_TRUE(mgr_->objDic.Contains(2));
    Pass({{2, 6, 0, 0}});
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{1}));
    EXPECT_FALSE(mgr_->objDic.Contains(2));
    // Order follows the latest activation, and picking reports hits in that order.
    Pass({{2, 8, 0, 0}});
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{1, 2})) << "rejoins at the end";
}

TEST_F(EntityOpcodeTest, DeactivationHidesBothAndActivationShowsOnlyTheModel) {
    MakeActive(1);
    Pass({{1, 6, 0, 0}});
    EXPECT_TRUE(mgr_->Find(1)->isRemove);
    EXPECT_FALSE(Model(1)->activeSelf());
    EXPECT_FALSE(Tree(1)->Visible());
    // Activation leaves the tree hidden; showing it takes a separate opcode 7 record for the view,
    // as below.
    Pass({{1, 8, 0, 0}});
    EXPECT_FALSE(mgr_->Find(1)->isRemove);
    EXPECT_TRUE(Model(1)->activeSelf());
    EXPECT_FALSE(Tree(1)->Visible());
    Pass({{1, 7, kView, 1}});
    EXPECT_TRUE(Tree(1)->Visible());
}

TEST_F(EntityOpcodeTest, ANameNotFoundStaysCachedAsNotFound) {
    MakeActive(1);
    // The failed lookup is stored as a null entry under the name.
    Pass({{1, 10, kMissing, 4}});
    WorldMapObject* entity = mgr_->Find(1);
    ASSERT_TRUE(entity->widgetDic.contains("Missing"));
    EXPECT_TRUE(entity->widgetDic.at("Missing").IsNull());
    // A node of that name now exists, but the stored miss answers first. Widgets added after their
    // first lookup are therefore not found.
    Orvel::GameObject* late = Scene::Child(Model(1), "Missing");
    Pass({{1, 10, kMissing, 4}});
    EXPECT_EQ(late->transform()->localScale(), Vector3::one()) << "the miss is kept";
    EXPECT_EQ(entity->GetNodeTransfromByName("Missing"), nullptr);
    // This name stands for the model itself and is answered without going through the cache.
    EXPECT_EQ(entity->GetNodeTransfromByName("modelObject"), Model(1)->transform());
    EXPECT_FALSE(entity->widgetDic.contains("modelObject"));
    Pass({{1, 10, kBar, 2}});
    EXPECT_EQ(Node(1, "Group/Image_bar")->localScale(), (Vector3{2, 2, 2}))
        << "a path under the widget tree when not under the model";
}

// ---- tilting ----

TEST_F(EntityOpcodeTest, ActivationAndUpdateObjectRotationTiltTheActiveWidgetTrees) {
    MakeActive(1);
    Make(2);
    // The tree takes the camera's pitch on activation, so flat widgets face the viewer.
    ExpectNear(Tree(1)->transform()->localEulerAngles(), {Scene::kCameraPitch, 0, 0});
    EXPECT_NEAR(mgr_->Find(1)->eulerAngleX, Scene::kCameraPitch, 1e-3f);
    EXPECT_EQ(Model(1)->transform()->localEulerAngles(), Vector3::zero()) << "never the model";
    // Turning the camera changes nothing by itself; UpdateObjectRotation has to be called to pass
    // the new pitch on.
    camera_->transform()->SetLocalEulerAngles({30, 0, 0});
    mgr_->UpdateObjectRotation();
    ExpectNear(Tree(1)->transform()->localEulerAngles(), {30, 0, 0});
    EXPECT_EQ(Tree(2)->transform()->localEulerAngles(), Vector3::zero()) << "never activated";
}

// ---- attachments ----

TEST_F(EntityOpcodeTest, ABoundAttachmentGoesWhereTheEntityIsOnScreen) {
    MakeActive(1);
    Orvel::GameObject* a = Attachment(5);
    // Opcode 17 binds attachment 5 to entity 1 when the last slot is 1 and unbinds it when that
    // slot is 0. Binding also places the attachment at once.
    Pass({{1, 17, 5, 1}});
    // Size falls with depth: canvas scale divided by the distance along the view. For the entity
    // at the origin, which is the view centre, that is the camera's distance.
    const float scale = kCanvasScale / Scene::kCameraDistance;
    ExpectNear(a->transform()->localPosition(), {kCentreX, kCentreY, 0});
    EXPECT_NEAR(a->transform()->localScale().x, scale, 1e-6f);
    EXPECT_EQ(mgr_->attachmentList, (std::vector<WorldMapObject*>{mgr_->Find(1)}));

    // A position record moves it along: 10 to the right on the ground.
    Pass({{1, 4, 0, 10, 0, 1}});
    // The expected place is the viewport fraction of the entity's new position times the root's
    // size.
    const Vector3 v = camera_->WorldToViewportPoint({10, 0, 0});
    ExpectNear(a->transform()->localPosition(), {kRootWidth * v.x, kRootHeight * v.y, 0});
    // Guards against both sides being wrong alike: a move to the right in the world must be one to
    // the right on screen.
    EXPECT_GT(a->transform()->localPosition().x, kCentreX);
}

TEST_F(EntityOpcodeTest, AnEntityAtTheCamerasDepthZeroGetsTheLargestScale) {
    // (0, 0, -100) lies in the camera's plane: 50 below and 50 behind it
    // on a 45 degree pitch.
    MakeActive(1);
    // Dividing by a depth of zero would give an infinite scale. The factor stops at 100000
    // instead, so a canvas scale of 2 gives 200000.
    Pass({{1, 4, 0, 0, -100, 1}});
    Orvel::GameObject* a = Attachment(5);
    Pass({{1, 17, 5, 1}});
    EXPECT_FLOAT_EQ(a->transform()->localScale().x, kCanvasScale * 100000);
}

TEST_F(EntityOpcodeTest, UnbindingTheLastAttachmentParksItAndCameraChangeLeavesIt) {
    MakeActive(1);
    Orvel::GameObject* a = Attachment(5);
    Orvel::GameObject* b = Attachment(6);
    // The entity enters attachmentList on its first binding, and the second adds no entry.
    Pass({{1, 17, 5, 1}, {1, 17, 6, 1}});
    EXPECT_EQ(mgr_->attachmentList.size(), 1u) << "once per entity while it has some";
    // Saved before unbinding, to show that parking moves the attachment off screen but leaves its
    // size.
    const Vector3 boundScale = a->transform()->localScale();
    Pass({{1, 17, 5, 0}});
    EXPECT_EQ(a->transform()->localPosition(), (Vector3{-1000, -1000, 0}));
    EXPECT_EQ(a->transform()->localScale(), boundScale) << "the scale is kept";
    // Attachment 6 is still bound, so the entity stays listed and goes on following the camera.
    EXPECT_EQ(mgr_->attachmentList.size(), 1u);
    Pass({{1, 17, 6, 0}});
    EXPECT_TRUE(mgr_->attachmentList.empty());

    camera_->transform()->SetLocalPosition({20, 50, -50});
    // CameraChange works through attachmentList. The list is now empty, so both attachments stay
    // parked.
    mgr_->CameraChange();
    EXPECT_EQ(a->transform()->localPosition(), (Vector3{-1000, -1000, 0}));
    EXPECT_EQ(b->transform()->localPosition(), (Vector3{-1000, -1000, 0}));
}

TEST_F(EntityOpcodeTest, CameraChangeMovesTheAttachmentsAlsoOfDeactivatedEntities) {
    MakeActive(1);
    Orvel::GameObject* a = Attachment(5);
    // Deactivation takes the entity out of objDic but not out of attachmentList, so its attachment
    // still follows the camera.
    Pass({{1, 17, 5, 1}, {1, 6, 0, 0}});
    camera_->transform()->SetLocalPosition({20, 50, -50});
    mgr_->CameraChange();
    const Vector3 v = camera_->WorldToViewportPoint(Vector3::zero());
    ExpectNear(a->transform()->localPosition(), {kRootWidth * v.x, kRootHeight * v.y, 0});
    // The camera moved 20 to the right, so the origin must appear to the left of the centre.
    EXPECT_LT(a->transform()->localPosition().x, kCentreX);
}

TEST_F(EntityOpcodeTest, BindingADeactivatedEntityListsItAgain) {
    MakeActive(1);
    Attachment(5);
    Attachment(6);
    // An active entity is listed once however many attachments it has, but binding to a
    // deactivated one adds a second entry for the same entity. Code that walks the list may meet
    // it twice.
    Pass({{1, 17, 5, 1}, {1, 6, 0, 0}, {1, 17, 6, 1}});
    EXPECT_EQ(mgr_->attachmentList.size(), 2u);
    Pass({{1, 17, 6, 0}});
    EXPECT_EQ(mgr_->attachmentList.size(), 1u) << "out once, with an attachment still bound";
}

TEST_F(EntityOpcodeTest, AttachmentRecordsMoveScaleAndForgetTheAttachment) {
    MakeActive(1);
    Orvel::GameObject* a = Attachment(5);
    // The first slot holds the attachment's id. Opcode 15 sets the local position and 16 one scale
    // for all three axes.
    Pass({{5, 15, 1, 2, 3}, {5, 16, 4, 0}});
    EXPECT_EQ(a->transform()->localPosition(), (Vector3{1, 2, 3}));
    EXPECT_EQ(a->transform()->localScale(), (Vector3{4, 4, 4}));
    // Opcode 21 takes the attachment out of the registry and leaves the binding alone. The record
    // after it finds no attachment 5, so the place given by the binding stays.
    Pass({{1, 17, 5, 1}, {5, 21, 0, 0}, {5, 15, 7, 7, 7}});
    EXPECT_FALSE(mgr_->attachmentMgr.contains(5));
    ExpectNear(a->transform()->localPosition(), {kCentreX, kCentreY, 0});  // not 7, 7, 7
    EXPECT_EQ(mgr_->Find(1)->uiAttachmentList.size(), 1u) << "still bound";
    // The view's switch works through the entity's own list of attachments and not through the
    // registry, so a forgotten one is still reached.
    Pass({{1, 7, kView, 0}});
    EXPECT_FALSE(a->activeSelf()) << "the widget tree's switch reaches it";
}

TEST_F(EntityOpcodeTest, BindingNeedsBothTheEntityAndTheAttachment) {
    MakeActive(1);
    Orvel::GameObject* a = Attachment(5);
    // The first record names a missing attachment and the second a missing entity. Neither may
    // leave half a binding behind.
    Pass({{1, 17, 6, 1}, {2, 17, 5, 1}});
    EXPECT_TRUE(mgr_->attachmentList.empty());
    EXPECT_TRUE(mgr_->Find(1)->uiAttachmentList.empty());
    EXPECT_EQ(a->transform()->localPosition(), Vector3::zero());
}

// ---- picking ----

class EntityPickTest : public EntityOpcodeTest {
protected:
    // Fills result with 7, 8, 9 so untouched keys show.
    Lua::Table Result() {
        Lua::Table t = env_.NewTable();
        // Gives 7, 8 and 9, values that differ from the entity ids used in the picking tests.
        for (int32_t k = 1; k <= 3; ++k) t.Set(k, 6 + k);
        return t;
    }
    static std::vector<int32_t> Keys(const Lua::Table& t) {
        std::vector<int32_t> v;
        for (int32_t k = 1; k <= 3; ++k) v.push_back(t.Get<int32_t>(k));
        return v;
    }
};

TEST_F(EntityPickTest, EveryHitIsReportedInTheActiveSetsOrder) {
    Make(1);
    Make(2);
    Make(3);
    // Activation order is 3, 2, 1, unlike the order of the ids. Entity 3 is moved 50 aside, out of
    // the ray through the centre.
    Pass({{3, 8, 0, 0}, {3, 4, 0, 50, 0, 1}, {2, 8, 0, 0}, {1, 8, 0, 0}});
    const Lua::Table result = Result();
    // The return value is the number of hits, and ids fill the table from key 1. Key 3 keeps its
    // old 9, so callers have to read by the count and not by the table's length.
    EXPECT_EQ(mgr_->RaycastHitWorldObject(kCentreX, kCentreY, result), 2);
    EXPECT_EQ(Keys(result), (std::vector<int32_t>{2, 1, 9}));
}

TEST_F(EntityPickTest, AnEmptyActiveSetAnswersZeroAndLeavesTheResult) {
    // A model that stands under the ray but was not activated is no candidate.
    Make(1);  // registered, never activated
    const Lua::Table result = Result();
    EXPECT_EQ(mgr_->RaycastHitWorldObject(kCentreX, kCentreY, result), 0);
    EXPECT_EQ(Keys(result), (std::vector<int32_t>{7, 8, 9}));
}

TEST_F(EntityPickTest, RemovedAndDeactivatedEntitiesAreNeverPicked) {
    MakeActive(1);
    MakeActive(2);
    MakeActive(3);
    Orvel::GameObject* a = Attachment(5);
    Pass({{2, 17, 5, 1}, {3, 6, 0, 0}});
    // Removal takes the entity out of the registry, the active set and the attachment list
    // together. An entry left in the last would be a pointer to an entity that is gone.
    mgr_->RemoveWorldMapObjectById(2);
    EXPECT_EQ(mgr_->Find(2), nullptr);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{1}));
    EXPECT_TRUE(mgr_->attachmentList.empty());
    const Lua::Table result = Result();
    EXPECT_EQ(mgr_->RaycastHitWorldObject(kCentreX, kCentreY, result), 1);
    EXPECT_EQ(Keys(result), (std::vector<int32_t>{1, 8, 9}));

    // Records and the camera no longer reach it or its attachment.
    const Vector3 placed = a->transform()->localPosition();
    camera_->transform()->SetLocalPosition({20, 50, -50});
    mgr_->CameraChange();
    Pass({{2, 10, kBody, 5}});
    EXPECT_EQ(a->transform()->localPosition(), placed);
    // Removing an id that is no longer registered does nothing and raises no error.
    mgr_->RemoveWorldMapObjectById(2);  // again: nothing
}

TEST_F(EntityPickTest, AResultTableThatRemovesEntitiesAsItIsWrittenGetsEveryHit) {
    for (int32_t id : {1, 2, 3}) MakeActive(id);
    // Gives Lua a way back into the manager, so that writing a result can change the active set in
    // the middle of a pick.
    env_.Bind("removeEntity", [this](int32_t id) { mgr_->RemoveWorldMapObjectById(id); });
    // The table stays empty because the handler stores elsewhere, so each write triggers it again.
    // The first write removes all three entities, yet three hits must follow: the hits have to be
    // gathered before the first is written, or the loop would walk a set that shrinks under it.
    env_.DoString(R"(
        got = {}
        result = setmetatable({}, {__newindex = function(t, k, v)
            got[k] = v
            for id = 1, 3 do removeEntity(id) end
        end}))");
    EXPECT_EQ(mgr_->RaycastHitWorldObject(kCentreX, kCentreY, env_.GetGlobal<Lua::Table>("result")),
              3);
    EXPECT_EQ(env_.DoString("return table.concat(got, ',')")[0].As<std::string>(), "1,2,3");
    EXPECT_TRUE(mgr_->objDic.empty());
}

TEST_F(EntityPickTest, WithoutAutomaticSimulationOneStepRunsFirst) {
    MakeActive(1);
    // With automatic stepping off, colliders may lag behind their transforms, so the pick has to
    // run a physics step itself before casting the ray.
    Orvel::Physics::SetAutoSimulation(false);
    Model(1)->transform()->SetLocalPosition({0, 0, 0});
    const Lua::Table result = Result();
    EXPECT_EQ(mgr_->RaycastHitWorldObject(kCentreX, kCentreY, result), 1);
    // Puts the shared setting back and checks the opposite case: with the engine stepping itself,
    // a manual step would show up in the error log.
    Orvel::Physics::SetAutoSimulation(true);
    EXPECT_EQ(mgr_->RaycastHitWorldObject(kCentreX, kCentreY, result), 1);
    EXPECT_TRUE(log.errors().empty()) << "no step while the engine steps itself";
}

TEST_F(EntityPickTest, APickWithoutACameraOrResultTableIsAnError) {
    MakeActive(1);
    // The default table refers to no Lua table. The camera is still set here, so the result is the
    // sole cause of the error.
    EXPECT_THROW(mgr_->RaycastHitWorldObject(0, 0, Lua::Table()), std::invalid_argument);
    mgr_->mainCamera = nullptr;
    // std::invalid_argument derives from std::logic_error, so this check would accept either type.
    // It pins that a missing camera is an error, not the exact class.
    EXPECT_THROW(mgr_->RaycastHitWorldObject(0, 0, Result()), std::logic_error);
}

// ---- objects destroyed from outside ----

TEST_F(EntityOpcodeTest, ObjectsDestroyedFromOutsideAreSkipped) {
    MakeActive(1);
    MakeActive(2);
    Orvel::GameObject* a = Attachment(5);
    Pass({{1, 17, 5, 1}});
    // Each entity keeps one half: 1 has its tree but no model, 2 its model but no tree. The
    // attachment bound to entity 1 goes as well.
    Orvel::Object::DestroyImmediate(Model(1));
    Orvel::Object::DestroyImmediate(Tree(2)->gameObject());
    Orvel::Object::DestroyImmediate(a);
    const Lua::Table result = env_.NewTable();
    // Walks the records through the gaps: model moves and scales, both activation switches, tree
    // visibility, offset and alpha, then unbinding, moving and scaling the destroyed attachment. A
    // lost object must not stop the records after it.
    Pass({{1, 4, 0, 5, 5, 0},
          {1, 9, 1, 1},
          {1, 10, kModel, 2},
          {1, 10, kBody, 2},
          {1, 6, 0, 0},
          {1, 8, 0, 0},
          {2, 4, 0, 5, 5, 0},
          {2, 7, kView, 1},
          {2, 14, kView, 1, 1},
          {2, 20, kText, 0.5},
          {1, 17, 5, 0},
          {5, 15, 1, 1, 1},
          {5, 16, 2, 0}});
    mgr_->CameraChange();
    mgr_->UpdateObjectRotation();
    const Vector3 s = camera_->WorldToScreenPoint({5, 0, 5});
    // Entity 1 is active at the same place but has no model left to hit, so a single hit remains.
    EXPECT_EQ(mgr_->RaycastHitWorldObject(s.x, s.y, result), 1) << "entity 2's model";
    EXPECT_EQ(result.Get<int32_t>(1), 2);
    // The entity's own position is updated even when the model that would show it is gone.
    EXPECT_EQ(mgr_->Find(1)->position, (Vector3{5, 0, 5}));
    EXPECT_EQ(Model(2)->transform()->localPosition(), (Vector3{5, 0, 5}));
    EXPECT_TRUE(log.errors().empty());
}

// ---- clearing ----

TEST_F(EntityOpcodeTest, ClearingDropsTheWidgetLayerAndTheScreenRootAndKeepsTheEntities) {
    MakeActive(1);
    // Held through a Ref because the object is destroyed below; a plain pointer would dangle.
    const Orvel::Ref<Orvel::GameObject> a = Attachment(5);
    Pass({{1, 17, 5, 1}});
    mgr_->ClearAllWorldMapObject();
    EXPECT_EQ(manager_->rootContainer.Get(), nullptr);
    // The screen root and what hangs under it are checked after a frame, while the widget layer's
    // root is gone as soon as the call returns.
    Frames(1);
    EXPECT_EQ(mgr_->uiRoot.Get(), nullptr);
    EXPECT_TRUE(a.IsNull()) << "destroyed with the screen root";
    EXPECT_EQ(mgr_->GetRootTransform(0), nullptr);
    EXPECT_NE(mgr_->Find(1), nullptr);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{1}));
    // The entity stays listed although its attachment is destroyed, so later passes have to cope
    // with dead references.
    EXPECT_EQ(mgr_->attachmentList.size(), 1u);
    // Later records and calls meet the destroyed attachment and the root.
    Pass({{5, 15, 1, 1, 1}, {1, 4, 0, 5, 5, 0}, {1, 17, 5, 0}, {1, 7, kView, 0}});
    mgr_->CameraChange();
    // Set-up may run again without a screen root. The empty lists matter: naming values or widgets
    // again would repeat keys from the first set-up.
    mgr_->InitMgr(scene_.canvas, 1, 1, 1, table_, {}, {});
    EXPECT_EQ(mgr_->Find(1)->position, (Vector3{5, 0, 5}));
}

// Sprites load through the asset catalog.
class EntitySpriteTest : public EntitySceneTest<AssetCatalogTest> {
protected:
    void TearDown() override {
        // The map goes first, with a frame for its clean-up, so the loaders can let go of their
        // sprites while the asset catalog is still up.
        Orvel::Object::DestroyImmediate(map_);
        Frames(1);
        EntitySceneTest<AssetCatalogTest>::TearDown();
    }
    AddressableSpriteLoader* Loader(int32_t id, const std::string& path) const {
        // Repeats the helper of EntityOpcodeTest, which is built on the other base and cannot be
        // inherited here.
        return Node(id, path)->gameObject()->GetComponent<AddressableSpriteLoader>();
    }
};

TEST_F(EntitySpriteTest, ImageAndModelSpritesLoadByAddress) {
    MakeActive(1);
    Pass({{1, 5, kIcon, kSprite, 1}, {1, 11, kBody, kSprite}});
    // Loading takes more than the pass itself, so a few frames run before the sprites are read.
    Frames(5);
    auto* icon = Widget<MapImage>(1, "Image_icon");
    ASSERT_NE(icon->curSprite.Get(), nullptr);
    EXPECT_EQ(icon->GetWidth(), icon->curSprite->rect().width) << "at its native size";
    EXPECT_NE(Widget<Orvel::SpriteRenderer>(1, "Body")->sprite.Get(), nullptr);
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(EntitySpriteTest, ClearingReleasesTheSpritesOfCachedNodes) {
    MakeActive(1);
    MakeActive(2);
    // The last record leaves a null entry in entity 2's cache. Clearing walks the cached nodes and
    // has to step over it.
    Pass({{1, 5, kIcon, kSprite, 1},
          {1, 11, kBody, kSprite},
          {2, 5, kIcon, kSprite, 0},
          {2, 10, kMissing, 2}});
    Frames(5);
    const std::pair<int32_t, const char*> loaded[] = {
        {1, "Image_icon"}, {1, "Body"}, {2, "Image_icon"}};
    // Checks that the handles are held first; otherwise the released state below would prove
    // nothing.
    for (auto [id, path] : loaded)
        ASSERT_TRUE(Loader(id, path)->curOperationHandle.IsValid()) << id << path;
    mgr_->ClearAllWorldMapObject();
    // Read before another frame runs, so clearing itself has to release the handles and cannot
    // leave that to later destruction.
    for (auto [id, path] : loaded)
        EXPECT_FALSE(Loader(id, path)->curOperationHandle.IsValid()) << id << path;
    // Clearing gives up the sprites but keeps both entities registered.
    EXPECT_EQ(mgr_->objMgr.size(), 2u);
}

}  // namespace
