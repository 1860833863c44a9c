// The scripts' side of the map's entities and icons: Host.WorldMapObjectUtil
// driving both command tables over engine frames, the map widgets as script
// types, and the facade's errors.
#include <string>

#include <gtest/gtest.h>

#include "core/EngineObjectBinding.h"
#include "core/HostState.h"
#include "core/ScriptBindings.h"
#include "core/SingletonPool.h"
#include "engine/ComponentFactory.h"
#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/text/SdfSettings.h"
#include "files/assets/AddressableSpriteLoader.h"
#include "mapui/Container.h"
#include "mapui/MapImage.h"
#include "mapui/MapUIFixture.h"
#include "mapui/ScriptBindings.h"
#include "mapui/text/MapSdfText.h"
#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"
#include "support/SyntheticSdfFont.h"
#include "worldmap/ScriptBindings.h"
#include "worldmap/WorldMapComponents.h"
#include "worldmap/WorldMapLodObjectMgr.h"
#include "worldmap/WorldMapObjectMgr.h"
#include "worldmap/support/WorldMapLodScene.h"
#include "worldmap/support/WorldMapObjectScene.h"

namespace {

// The scripts' tables and message handler; `onMessage` is the hook a test
// sets to act while a message is handled.
constexpr const char* kScripts = R"(
    U = Host.WorldMapObjectUtil
    cmd, lodCmd, messages = {}, {}, {}
    function HostCallLuaMsgFunc(id)
        messages[#messages + 1] = id
        if onMessage then onMessage(id) end
    end
    function write(t, first, ...)
        for i, v in ipairs({...}) do t[first + i - 1] = v end
    end
    function near(a, b) return math.abs(a - b) < 1e-4 end
)";

// Set-up as the map scene's scripts do it. Widget ids: 1 "Text_name",
// 2 "uiModelView", 3 "Image_icon", 4 "modelObject"; value ids 1 "hello",
// 2 "world". Icon widget ids: 1 "Text_name", 2 "None"; value id 1 "far".
constexpr const char* kSetUp = R"(
    U.Init(canvas, 1280, 720, 1, cmd, {"hello", "world"},
           {"Text_name", "uiModelView", "Image_icon", "modelObject"})
    U.InitLodObjectMgr(lodCmd, {"far"}, {"Text_name", "None"}, 2)
    U.CreateWorldMapObjectNew(1, model1, tree1)
    U.CreateWorldMapObjectNew(2, model2, nil)
    U.CreateWorldMapAttachment(50, attachment)
)";

// Fixture that joins one Lua environment to a map scene: the entity and icon scenes are built into
// the same map, widget container and camera, and the objects a script needs are published as
// globals. Tests write records into the script tables, raise a refresh flag and call Frame, then
// look at the engine objects from C++ or at the script state through True and Messages.
class WorldMapObjectUtilLuaTest : public MapUIScene<EngineTest> {
protected:
    // Order matters here: the environment is current before the scenes are built, the scenes
    // supply the objects that become globals, and kScripts runs last because its first statement
    // reads Host, which the registrations fill.
    void SetUp() override {
        EngineTest::SetUp();
        // The pool outlives a single test, so it is purged here and again in TearDown; otherwise
        // one test could meet instances pooled by another.
        SingletonPool::PurgeAllInstances();
        HostState::CurrentEnv = &env;
        font = TestSupport::MakeSyntheticSdfFont();
        Orvel::SdfSettings::SetInstance(Orvel::SdfSettings::Create("settings"));
        MakeManager();
        camera = WorldMapObjectScene::MakeCamera();
        entities.Build(map_, worldContainer_, font, camera);
        icons.Build(map_, worldContainer_, font, camera);
        model1 = entities.MakeModel("m1");
        model2 = entities.MakeModel("m2");
        tree1 = entities.MakeWidgetTree("w1");
        attachment = entities.MakeAttachment("a1");
        // The three sets are registered together because the tests mix them: GetComponent on
        // engine objects, Host.MapUI types as its argument, and Host.WorldMapObjectUtil on top.
        env.Register(RegisterCoreBindings)
            .Register(RegisterMapUIBindings)
            .Register(RegisterWorldMapBindings);
        // The cast makes the global a plain Transform, whatever more specific type the scene's
        // canvas member has.
        env.SetGlobal("canvas", static_cast<Orvel::Transform*>(entities.canvas));
        env.SetGlobal("model1", model1);
        env.SetGlobal("model2", model2);
        env.SetGlobal("tree1", tree1);
        env.SetGlobal("attachment", attachment);
        env.DoString(kScripts);
    }
    // CurrentEnv is a bare pointer to the env member, so it is cleared before Dispose; in the
    // other order it would point to a closed environment for a moment. The script globals still
    // hold models and trees, and they go with the environment before the engine itself is torn
    // down.
    void TearDown() override {
        SingletonPool::PurgeAllInstances();
        HostState::CurrentEnv = nullptr;
        env.Dispose();
        EngineTest::TearDown();
    }

    // Kept apart from SetUp because the test for absent managers must run without it: Init and the
    // create calls would already need them. Afterwards entities 1 and 2, attachment 50 and both
    // command tables are in place, but no icon exists yet.
    void SetUpMaps() { env.DoString(kSetUp); }
    // The code must be a chunk with its own return statement, since the value is what Eval
    // converts to bool.
    bool True(const std::string& code) { return LuaTest::Eval<bool>(env, code); }
    // Gives back the script error as text. Callers either search it for a part of the message or
    // only require that it is not empty.
    std::string ErrorOf(const std::string& code) { return LuaTest::ErrorOf(env, code); }
    // The list is created once by kScripts and not reset between frames, so the expected counts
    // within a test are running totals.
    int Messages() { return LuaTest::Eval<int>(env, "return #messages"); }

    Orvel::Vector3 ModelPosition() const { return model1->transform()->localPosition(); }
    // Follows the path without null checks, so it is only for a tree1 that still exists and has a
    // Text_name child.
    MapUI::MapSdfText* TreeText() const {
        return tree1->transform()
            ->Find("Text_name")
            ->gameObject()
            ->GetComponent<MapUI::MapSdfText>();
    }

    // Owned by the fixture, while HostState::CurrentEnv refers to it from SetUp until TearDown.
    Lua::Env env;
    Orvel::SdfFontAsset* font = nullptr;
    Orvel::Camera* camera = nullptr;
    WorldMapObjectScene entities;
    WorldMapLodScene icons;
    // These are raw pointers to engine objects and do not notice destruction. A test that lets the
    // map destroy one of them must watch it through an Orvel::Ref instead.
    Orvel::GameObject* model1 = nullptr;
    Orvel::GameObject* model2 = nullptr;
    Orvel::GameObject* tree1 = nullptr;
    Orvel::GameObject* attachment = nullptr;
};

// Pins down the frame protocol: the flag alone decides whether a pass runs, the script is told
// first, and the index is read after the handler returns. The index is one past the last used
// slot, so a six-slot record starting at slot 1 needs index 7.
TEST_F(WorldMapObjectUtilLuaTest, TheEntityTableIsAppliedAfterItsMessageOverSeveralFrames) {
    SetUpMaps();
    // Flag down: nothing, whatever the index says.
    env.DoString(R"(
        write(cmd, 1, 1, 4, 0, 10, 20, 0)
        U.SetBufferIndex(7)
    )");
    // Valid records and a valid index are waiting, yet the frame must neither send a message nor
    // move the model.
    Frame();
    EXPECT_EQ(Messages(), 0);
    EXPECT_EQ(ModelPosition(), (Orvel::Vector3{0, 0, 0}));

    // Flag up: message 23 first (the handler sees the old position), then the
    // records, among them one and a new index the handler writes.
    env.DoString(R"(
        onMessage = function(id)
            if id ~= 23 then return end
            seenX = model1.transform.localPosition.x
            write(cmd, 7, 1, 10, 4, 3)
            U.SetBufferIndex(11)
        end
        U.SetRefreshTag(true)
    )");
    Frame();
    // seenX is 0 because the handler ran while the model was still unmoved, which proves that the
    // message precedes the records.
    EXPECT_TRUE(True("return #messages == 1 and messages[1] == 23 and seenX == 0"));
    // Slots 1 to 6 hold 1, 4, 0, 10, 20, 0, which puts model1 at x 10 and z 20. The handler's
    // record fills slots 7 to 10 and raises the index to 11, so the scale of 3 arrives in the same
    // pass.
    EXPECT_EQ(ModelPosition(), (Orvel::Vector3{10, 0, 20}));
    EXPECT_EQ(model1->transform()->localScale(), (Orvel::Vector3{3, 3, 3}));
    EXPECT_FALSE(entities.mgr->buffer.refreshTag);

    // Next frame, flag down: no message, nothing re-applied.
    model1->transform()->SetLocalPosition({0, 0, 0});
    // The position was put back by hand, so a second application of the old records would show up
    // as x 10 and z 20.
    Frame();
    EXPECT_EQ(Messages(), 1);
    EXPECT_EQ(ModelPosition(), (Orvel::Vector3{0, 0, 0}));

    // Index 1: the message still goes, nothing is applied, the flag is down.
    env.DoString("onMessage = nil U.SetBufferIndex(1) U.SetRefreshTag(true)");
    // Slot 1 is the first slot, so index 1 means that no record lies before it. The old records
    // are still in the table and must be ignored.
    Frame();
    EXPECT_TRUE(True("return #messages == 2 and messages[2] == 23"));
    EXPECT_EQ(ModelPosition(), (Orvel::Vector3{0, 0, 0}));
    EXPECT_FALSE(entities.mgr->buffer.refreshTag);
}

// The icon table follows the same protocol with its own flag, index and message id 24, so a change
// to one of the two passes usually has to be weighed against the other.
TEST_F(WorldMapObjectUtilLuaTest, TheIconTableIsAppliedAfterItsMessageOverSeveralFrames) {
    SetUpMaps();
    // Opcode 1: icon 7 from template 2 in group 0.
    env.DoString(R"(
        write(lodCmd, 1, 7, 1, 0, 2)
        U.SetLodBufferIndex(5)
    )");
    Frame();
    EXPECT_EQ(Messages(), 0);
    EXPECT_EQ(icons.IconObject(7), nullptr);

    env.DoString(R"(
        onMessage = function(id)
            if id ~= 24 then return end
            seenIcon = U.GetLodObjectTransformByName(7, "Text_name")
            write(lodCmd, 5, 7, 4, 12, 34)
            U.SetLodBufferIndex(9)
        end
        U.SetLodRefreshTag(true)
    )");
    // The pass reads slots 1 to 4 to create icon 7, then slots 5 to 8, written by the handler, to
    // place it at x 12 and z 34. Records run in table order, so the creation has to stand before
    // the move.
    Frame();
    // The lookup inside the handler gave nil because the creating record had not been applied yet.
    EXPECT_TRUE(True("return #messages == 1 and messages[1] == 24 and seenIcon == nil"));
    ASSERT_NE(icons.IconObject(7), nullptr);
    EXPECT_EQ(icons.IconObject(7)->transform()->localPosition(), (Orvel::Vector3{12, 0, 34}));
    EXPECT_FALSE(icons.mgr->buffer.refreshTag);

    // The flag was lowered by the last pass, so this frame sends no second message even though the
    // records and index are unchanged.
    Frame();
    EXPECT_EQ(Messages(), 1);

    env.DoString("onMessage = nil U.SetLodBufferIndex(1) U.SetLodRefreshTag(true)");
    Frame();
    EXPECT_TRUE(True("return #messages == 2 and messages[2] == 24"));
    EXPECT_FALSE(icons.mgr->buffer.refreshTag);
}

// A handler may clear the map in the middle of a pass. The pass then goes on with objects gone,
// and it must finish without logging an error.
TEST_F(WorldMapObjectUtilLuaTest, AHandlerThatClearsTheMapEndsThePassCleanly) {
    SetUpMaps();
    // Entity 1 active with attachment 50 bound.
    env.DoString(R"(
        write(cmd, 1, 1, 8, 0, 0,  1, 17, 50, 1)
        U.SetBufferIndex(9)
        U.SetRefreshTag(true)
    )");
    Frame();
    // Checked as a precondition: the attachment has to be bound to entity 1 before the clearing,
    // or the later records would not meet a destroyed one that was in use.
    ASSERT_EQ(entities.Entity(1)->uiAttachmentList.size(), 1u);
    // The reference reads as null once the object is destroyed, which the raw attachment pointer
    // could not show.
    const Orvel::Ref<Orvel::GameObject> heldAttachment(attachment);

    // The records after the handler's clearing reach destroyed attachments.
    env.DoString(R"(
        onMessage = function(id)
            if id == 23 then U.ClearAllWorldMapObject() end
        end
        write(cmd, 1, 50, 15, 1, 2, 3,  1, 4, 0, 5, 6, 0,  50, 16, 2, 0)
        U.SetBufferIndex(16)
        U.SetRefreshTag(true)
    )");
    // The three records take 5, 6 and 4 slots, 15 together, hence index 16. The middle one is for
    // entity 1 and the outer two name attachment 50.
    Frame();
    EXPECT_TRUE(True("return #messages == 2 and messages[2] == 23"));
    EXPECT_TRUE(heldAttachment.IsNull()) << "destroyed with the screen-space root";
    EXPECT_TRUE(entities.mgr->uiRoot.IsNull());
    EXPECT_FALSE(entities.mgr->buffer.refreshTag);
    // The same records again meet the attachment destroyed.
    env.DoString("onMessage = nil U.SetRefreshTag(true)");
    // Only the flag is raised again; the table and index 16 are left from the previous pass, so
    // the same three records are read once more, now without a handler.
    Frame();
    EXPECT_TRUE(True("return #messages == 3"));
    // The middle record still moves model1 to x 5 and z 6, so a record for a destroyed attachment
    // neither stops the pass nor throws off the reading of the next one.
    EXPECT_EQ(ModelPosition(), (Orvel::Vector3{5, 0, 6}));
    EXPECT_TRUE(log.errors().empty()) << "no error on the way";
}

// Here the clearing comes from ordinary script code before the frame, with records pending in both
// tables, and it has to cancel both passes.
TEST_F(WorldMapObjectUtilLuaTest, ClearingLowersBothFlagsBeforeAnythingIsApplied) {
    SetUpMaps();
    env.DoString(R"(
        write(cmd, 1, 1, 4, 0, 10, 20, 0)
        U.SetBufferIndex(7)
        U.SetRefreshTag(true)
        write(lodCmd, 1, 7, 1, 0, 2)
        U.SetLodBufferIndex(5)
        U.SetLodRefreshTag(true)
        U.ClearAllWorldMapObject()
    )");
    // Read before Frame, so it is the clearing itself and not a finished pass that lowered the
    // flags.
    EXPECT_FALSE(entities.mgr->buffer.refreshTag);
    EXPECT_FALSE(icons.mgr->buffer.refreshTag);
    Frame();
    EXPECT_EQ(Messages(), 0);
    EXPECT_EQ(ModelPosition(), (Orvel::Vector3{0, 0, 0}));
    EXPECT_EQ(icons.IconObject(7), nullptr);
    EXPECT_TRUE(entities.mgr->uiRoot.IsNull()) << "the screen-space root is destroyed";
}

// The clearing touches both managers, so it has to look for both before it changes either. If it
// cleared the entities first, an error about the icons would leave the map half cleared.
TEST_F(WorldMapObjectUtilLuaTest, ClearingNeedsBothManagersAndChangesNothingWithoutOne) {
    SetUpMaps();
    env.DoString("U.SetRefreshTag(true) U.SetLodRefreshTag(true)");
    Orvel::Object::DestroyImmediate(icons.mgr);
    EXPECT_NE(ErrorOf("U.ClearAllWorldMapObject()").find("WorldMapLodObjectMgr does not exist"),
              std::string::npos);
    // The entity side still has its flag up and its root alive, although its own manager was
    // present.
    EXPECT_TRUE(entities.mgr->buffer.refreshTag);
    EXPECT_FALSE(entities.mgr->uiRoot.IsNull());
}

TEST_F(WorldMapObjectUtilLuaTest, RootNodesSwitchTogether) {
    SetUpMaps();
    // One call reaches three kinds of node: the object root, the first attachment root and the
    // widget container. The container is switched by its Visible state, the other two by their
    // game objects' active state.
    env.DoString("U.SetRootNodeActive(false)");
    EXPECT_FALSE(entities.objRoot->activeSelf());
    EXPECT_FALSE(entities.attachRoot0->gameObject()->activeSelf());
    EXPECT_FALSE(worldContainer_->Visible());
    EXPECT_TRUE(entities.attachRoot1->gameObject()->activeSelf()) << "only the first";
    env.DoString("U.SetRootNodeActive(true)");
    EXPECT_TRUE(entities.objRoot->activeSelf());
    EXPECT_TRUE(entities.attachRoot0->gameObject()->activeSelf());
    EXPECT_TRUE(worldContainer_->Visible());

    // The icon side pairs up in the same way, a widget root by visibility and an object root by
    // active state.
    env.DoString("U.SetLodRootNodeActive(false)");
    EXPECT_FALSE(icons.uiRoot->Visible());
    EXPECT_FALSE(icons.objectLod2->activeSelf());
}

TEST_F(WorldMapObjectUtilLuaTest, RootsAndCommonNodesReachTheScripts) {
    SetUpMaps();
    env.SetGlobal("uiRoot", static_cast<Orvel::Transform*>(entities.uiRoot));
    env.SetGlobal("objRoot", entities.objRoot->transform());
    env.SetGlobal("attach0", static_cast<Orvel::Transform*>(entities.attachRoot0));
    env.SetGlobal("attach1", static_cast<Orvel::Transform*>(entities.attachRoot1));
    env.SetGlobal("lod1", entities.objRootLod1->transform());
    env.SetGlobal("world", world_->transform());
    env.SetGlobal("common", entities.commonRoot);
    env.SetGlobal("effect", entities.commonEffectRoot);
    env.SetGlobal("lodCommon", icons.objectLod2->transform());
    // Indices 0 to 3 pick the UI root, the object root and the two attachment roots. Other values,
    // tried here with -1 and 4, fall back to the lod1 root instead of giving nil or an error.
    EXPECT_TRUE(True(R"(
        return U.GetRootTransform(0) == uiRoot and U.GetRootTransform(1) == objRoot and
            U.GetRootTransform(2) == attach0 and U.GetRootTransform(3) == attach1 and
            U.GetRootTransform(-1) == lod1 and U.GetRootTransform(4) == lod1 and
            U.GetWorldMapUiRootNode() == world and U.GetCommonRootNode() == common and
            U.GetCommonEffectRootNode() == effect and U.GetLodCommonParent() == lodCommon
    )"));
}

// The call takes id, template, group, whereas the record with opcode 1 carries group before
// template: CreateLodObject(7, 2, 0) matches the record 7, 1, 0, 2.
TEST_F(WorldMapObjectUtilLuaTest, CreateLodObjectTakesTheIdFirst) {
    SetUpMaps();
    env.DoString("U.CreateLodObject(7, 2, 0)");
    Orvel::GameObject* icon = icons.IconObject(7);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetName(), WorldMapLodScene::kTemplateNames[2]);
    Orvel::Transform* group = icons.mgr->GetLodObjectParent(0);
    const int32_t children = group->childCount();
    // Asks for another template under the same id, so the child count would show an added icon and
    // the pointer comparison a replaced one.
    env.DoString("U.CreateLodObject(7, 1, 0)");
    EXPECT_EQ(group->childCount(), children) << "a repeated id makes nothing";
    EXPECT_EQ(icons.IconObject(7), icon);
    // The text sits two levels below the group, with the icon object between them. A group or icon
    // id that does not exist gives nil, not a script error.
    EXPECT_TRUE(True(R"(
        local text = U.GetLodObjectTransformByName(7, "Text_name")
        return text ~= nil and text.parent.parent == U.GetLodObjectParent(0) and
            U.GetLodObjectParent(2) == nil and U.GetLodObjectTransformByName(8, "Text_name") == nil
    )"));
}

TEST_F(WorldMapObjectUtilLuaTest, ClickingAnIconAnswersItsIdAndPosition) {
    SetUpMaps();
    env.DoString(R"(
        U.CreateLodObject(7, 0, 0)
        write(lodCmd, 1, 7, 4, 5, 6)
        U.SetLodBufferIndex(5)
        U.SetLodRefreshTag(true)
    )");
    // CreateLodObject alone does not place the icon; this pass applies the record that moves it to
    // x 5 and z 6.
    Frame();
    // A miss answers id 0 and hands the clicked coordinates back. Both values are exact in binary
    // floating point, so comparing with == is sound.
    EXPECT_TRUE(True(R"(
        local id, x, y = U.GetClickLodIcon(500.5, -300.25)
        return id == 0 and x == 500.5 and y == -300.25
    )"));
    // The click is 1 and 0.5 away from the icon and still hits. The answer then holds the icon's
    // own position, 5 and 6, not the clicked point.
    EXPECT_TRUE(True(R"(
        local id, x, y = U.GetClickLodIcon(6, 6.5)
        return id == 7 and x == 5 and y == 6
    )"));
}

TEST_F(WorldMapObjectUtilLuaTest, PickingFillsTheScriptsTable) {
    SetUpMaps();
    // The point 640, 360 is the middle of the 1280 by 720 size given to Init. No entity is active
    // before the frame, so the first pick finds nothing and must leave the table alone.
    env.DoString(R"(
        result = {99, 99, 99}
        assert(U.RaycastHitWorldObject(640, 360, result) == 0)
        write(cmd, 1, 1, 8, 0, 0,  2, 8, 0, 0)
        U.SetBufferIndex(9)
        U.SetRefreshTag(true)
    )");
    EXPECT_TRUE(True("return result[1] == 99"));
    Frame();
    // The two ids go into slots 1 and 2 and slot 3 keeps its 99. The table is neither trimmed nor
    // cleared, so a script must rely on the returned count and not on the table's length.
    EXPECT_TRUE(True(R"(
        local n = U.RaycastHitWorldObject(640, 360, result)
        return n == 2 and result[1] == 1 and result[2] == 2 and result[3] == 99
    )"));
}

TEST_F(WorldMapObjectUtilLuaTest, ThePreferredWidthIsThatOfTheNewText) {
    SetUpMaps();
    Frame();
    MapUI::MapSdfText* text = TreeText();
    const float oldWidth = text->preferredWidth();
    // A separate widget with the same label supplies the expected width, so the test does not
    // depend on the font's actual metrics.
    MapUI::MapSdfText* probe = entities.Text(world_, "probe", "a longer label");
    const float newWidth = probe->preferredWidth();
    // If both labels were equally wide, a stale width from the old text would pass unnoticed.
    ASSERT_NE(oldWidth, newWidth);
    env.SetGlobal("expected", newWidth);
    // No frame lies between setting the text and reading the width, so the call itself has to
    // measure the new text. The new text also stays on the widget afterwards.
    EXPECT_TRUE(True(R"(
        local text = tree1.transform:Find("Text_name").gameObject:GetComponent(Host.MapUI.MapSdfText)
        return near(U.GetMapTextPreferredWidth(text, "a longer label"), expected)
    )"));
    EXPECT_TRUE(text->text() == u"a longer label");
}

TEST_F(WorldMapObjectUtilLuaTest, WidgetOperationsActOnTheWidgetsTheScriptsHold) {
    SetUpMaps();
    Frame();
    Orvel::Texture2D* atlas = Atlas();
    Orvel::Sprite* sprite = SpriteOf(atlas, {0, 0, 16, 8});
    env.SetGlobal("sprite", sprite);
    MapUI::MapImage* image =
        tree1->transform()->Find("Image_icon")->gameObject()->GetComponent<MapUI::MapImage>();
    MapUI::MapSdfText* text = TreeText();
    // Components are fetched by script type, by name string and by base type; asking for
    // DisplayObject must give the very same instance as asking for MapImage.
    env.DoString(R"(
        local go = tree1.transform:Find("Image_icon").gameObject
        image = go:GetComponent(Host.MapUI.MapImage)
        text = tree1.transform:Find("Text_name").gameObject:GetComponent("MapSdfText")
        assert(go:GetComponent(Host.MapUI.DisplayObject):GetInstanceID() == image:GetInstanceID())
        assert(tree1:GetComponent(Host.MapUI.Container) ~= nil)
        U.SetMapTextStr(text, "set")
        U.SetMapTextColor(text, 1, 0, 0.5)
        U.SetMapImageFill(image, 0.25)
        U.SetMapImageSize(image, 30, 12)
        U.SetMapImageSprite(image, sprite, false)
        U.SetMapImage(image, "Sprites/none.png")
    )");
    EXPECT_TRUE(text->text() == u"set");
    // The script passes three colour parts, and the alpha reads 1.
    EXPECT_EQ(text->m_fontColor, (Orvel::Color{1, 0, 0.5f, 1}));
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.25f);
    // The width is still 30 although a sprite 16 wide was set after the size, with false as the
    // last argument.
    EXPECT_FLOAT_EQ(image->contentRect().width, 30);
    // SetMapImage with a path ran after the sprite was set, and the sprite is still in place; the
    // path is handled through a loader component on the image's object.
    EXPECT_EQ(image->curSprite.Get(), sprite);
    EXPECT_NE(image->gameObject()->GetComponent<AddressableSpriteLoader>(), nullptr);

    env.DoString("U.SetMapImageActive(image, false)");
    EXPECT_FALSE(image->Visible());
    // Unlike SetMapImageActive, this call takes a transform and switches the active state of the
    // game object.
    env.DoString("U.SetMapUIActive(tree1.transform:Find('Group'), false)");
    EXPECT_FALSE(tree1->transform()->Find("Group")->gameObject()->activeSelf());
    EXPECT_NO_THROW(env.DoString("U.SetMapUIActive(model1.transform, false)"))
        << "an object without a widget is left alone";
    EXPECT_TRUE(model1->activeSelf());
}

// Trees made outside entity creation have uninitialised containers. Either call, adding to the
// map's UI root or initialising the object, must leave the container initialised.
TEST_F(WorldMapObjectUtilLuaTest, LooseTreesJoinTheWidgetLayer) {
    SetUpMaps();
    Orvel::GameObject* tree = entities.MakeWidgetTree("loose");
    env.SetGlobal("tree", tree);
    env.DoString("U.AddMapUIToWorldMapUiRoot(tree)");
    auto* container = tree->GetComponent<MapUI::Container>();
    EXPECT_TRUE(container->initialised());
    Orvel::GameObject* other = entities.MakeWidgetTree("other");
    env.SetGlobal("other", other);
    env.DoString("U.InitMapUiObject(other)");
    EXPECT_TRUE(other->GetComponent<MapUI::Container>()->initialised());
}

// One row of the error tables: the script to run and a text its error must contain. Matching a
// part keeps the rows free of whatever the script engine adds around the message.
struct Failing {
    const char* code;
    const char* error;  // a part of the script error
};

// Runs without SetUpMaps and destroys both managers first, so each row must fail on the lookup of
// its manager. ClearAllWorldMapObject needs both and reports the entity manager first.
TEST_F(WorldMapObjectUtilLuaTest, EveryOperationNeedsItsManager) {
    Orvel::Object::DestroyImmediate(entities.mgr);
    Orvel::Object::DestroyImmediate(icons.mgr);
    const char* entity = "WorldMapObjectMgr does not exist";
    const char* icon = "WorldMapLodObjectMgr does not exist";
    const Failing cases[] = {
        {"U.Init(canvas, 1, 1, 1, {}, {}, {})", entity},
        {"U.AddVauleStrDic(1, 'x')", entity},
        {"U.CreateWorldMapObjectNew(1, nil, nil)", entity},
        {"U.SetRefreshTag(true)", entity},
        {"U.SetBufferIndex(1)", entity},
        {"U.CameraChange()", entity},
        {"U.UpdateObjectRotation()", entity},
        {"U.SetRootNodeActive(true)", entity},
        {"U.RemoveWorldMapObjectById(1)", entity},
        {"U.GetRootTransform(0)", entity},
        {"U.CreateWorldMapAttachment(1, attachment)", entity},
        {"U.RaycastHitWorldObject(0, 0, {})", entity},
        {"U.GetWorldMapUiRootNode()", entity},
        {"U.GetCommonRootNode()", entity},
        {"U.GetCommonEffectRootNode()", entity},
        {"U.ClearAllWorldMapObject()", entity},
        {"U.InitLodObjectMgr({}, {}, {}, 1)", icon},
        {"U.CreateLodObject(7, 0, 0)", icon},
        {"U.AddLodObjVauleStrDic(1, 'x')", icon},
        {"U.SetLodBufferIndex(1)", icon},
        {"U.SetLodRefreshTag(true)", icon},
        {"U.SetLodRootNodeActive(true)", icon},
        {"U.GetLodObjectParent(0)", icon},
        {"U.GetLodObjectTransformByName(1, 'x')", icon},
        {"U.GetClickLodIcon(0, 0)", icon},
        {"U.CameraChangeLodUpdate(1)", icon},
        {"U.GetLodCommonParent()", icon},
        {"U.AddOrRemoveObjInLodList(model1, true)", icon},
    };
    // The row's code is printed on failure, since the loop would otherwise not tell which case
    // broke.
    for (const Failing& c : cases)
        EXPECT_NE(ErrorOf(c.code).find(c.error), std::string::npos) << c.code;
    // The widget layer has a manager of its own, destroyed only now, after the rows above have run
    // with it present.
    Orvel::Object::DestroyImmediate(manager_);
    EXPECT_NE(ErrorOf("U.AddMapUIToWorldMapUiRoot(tree1)").find("MapUIManager does not exist"),
              std::string::npos);
}

TEST_F(WorldMapObjectUtilLuaTest, NoneArgumentsNaNSizesAndRepeatedIdsAreScriptErrors) {
    SetUpMaps();
    Orvel::GameObject* gone = Orvel::GameObject::Create("gone");
    env.SetGlobal("gone", gone);
    // The global was set while the object lived, so the script now holds a handle to a destroyed
    // object. The facade must treat it like nil, as the rows with gone expect.
    Orvel::Object::DestroyImmediate(gone);
    env.DoString(R"(
        image = tree1.transform:Find("Image_icon").gameObject:GetComponent(Host.MapUI.MapImage)
    )");
    const Failing cases[] = {
        {"U.Init(nil, 1, 1, 1, {}, {}, {})", "canvasScene is none"},
        {"U.CreateWorldMapAttachment(51, nil)", "model is none"},
        {"U.CreateWorldMapAttachment(51, gone)", "model is none"},
        {"U.AddOrRemoveObjInLodList(nil, true)", "obj is none"},
        {"U.InitMapUiObject(gone)", "obj is none"},
        {"U.AddMapUIToWorldMapUiRoot(nil)", "uiModel is none"},
        {"U.SetMapUIActive(nil, true)", "transform is none"},
        {"U.SetMapTextStr(nil, 'x')", "text is none"},
        {"U.SetMapTextColor(nil, 1, 1, 1)", "text is none"},
        {"U.GetMapTextPreferredWidth(nil, 'x')", "text is none"},
        {"U.SetMapImage(nil, 'x')", "image is none"},
        {"U.SetMapImageSprite(image, nil, false)", "sprite is none"},
        {"U.SetMapImageActive(nil, true)", "image is none"},
        {"U.SetMapImageFill(nil, 1)", "image is none"},
        {"U.SetMapImageSize(nil, 1, 1)", "image is none"},
        {"U.SetMapImageSize(image, 0 / 0, 1)", "width is NaN"},
        {"U.SetMapImageSize(image, 1, 0 / 0)", "height is NaN"},
        {"U.CameraChangeLodUpdate(0 / 0)", "scale is NaN"},
        {"U.Init(canvas, 0 / 0, 1, 1, {}, {}, {})", "rootWidth is NaN"},
        {"U.Init(canvas, 1, 1, 0 / 0, {}, {}, {})", "canvasScale is NaN"},
    };
    for (const Failing& c : cases)
        EXPECT_NE(ErrorOf(c.code).find(c.error), std::string::npos) << c.code;
    // The last row passes width 1 with a NaN scale. The width is still the 1280 from SetUpMaps, so
    // Init must check its arguments before it stores them.
    EXPECT_FLOAT_EQ(entities.mgr->rootWidth, 1280) << "a refused Init changes nothing";

    // A repeated id: the error, and the earlier entry stays.
    Orvel::GameObject* dupTree = entities.MakeWidgetTree("dup");
    env.SetGlobal("dupTree", dupTree);
    // Id 1 is already taken by model1. The id has to be checked before the tree is attached, or
    // the refused call would leave dupTree in the widget layer with no entity owning it.
    EXPECT_FALSE(ErrorOf("U.CreateWorldMapObjectNew(1, model2, dupTree)").empty());
    EXPECT_EQ(entities.Entity(1)->modelView.Get(), model1);
    EXPECT_FALSE(dupTree->GetComponent<MapUI::Container>()->initialised())
        << "no orphan tree joins the widget layer";
    EXPECT_FALSE(ErrorOf("U.CreateWorldMapAttachment(50, model2)").empty());
    EXPECT_EQ(entities.mgr->attachmentMgr.at(50).Get(), attachment);
    EXPECT_FALSE(ErrorOf("U.AddVauleStrDic(1, 'again')").empty());
    // Init filled this entry from the first element of its value list, so a later add with id 1
    // counts as a repeat.
    EXPECT_EQ(entities.mgr->buffer.valueStrDic.at(1), "hello");

    // Model and widget tree may each be none, and both.
    env.SetGlobal("tree3", entities.MakeWidgetTree("w3"));
    // Entity creation is more lenient than attachment creation: a nil or destroyed model gives an
    // entity with an empty model view, and the entity exists even when the tree is absent too.
    env.DoString(R"(
        U.CreateWorldMapObjectNew(3, nil, tree3)
        U.CreateWorldMapObjectNew(4, gone, nil)
        U.CreateWorldMapObjectNew(5, nil, nil)
    )");
    ASSERT_NE(entities.Entity(3), nullptr);
    EXPECT_TRUE(entities.Entity(3)->modelView.IsNull());
    ASSERT_NE(entities.Entity(4), nullptr);
    EXPECT_TRUE(entities.Entity(4)->modelView.IsNull());
    EXPECT_NE(entities.Entity(5), nullptr);
    // The facade can also be called like a constructor, and the call must give a value although
    // the operations are used on the table itself.
    EXPECT_TRUE(True("return Host.WorldMapObjectUtil() ~= nil"));
}

using WorldMapManagerFactoryTest = EngineTest;

// Uses the bare engine fixture, because the managers must come into being through the factory
// alone. Registration has to come first, as the factory finds the types by their names.
TEST_F(WorldMapManagerFactoryTest, SceneFilesMakeBothMapManagersByName) {
    RegisterWorldMapComponents();
    Orvel::GameObject* map = Orvel::GameObject::Create("WorldMap");
    Orvel::Component* entities = Orvel::ComponentFactory::Create(map, "WorldMapObjectMgr");
    Orvel::Component* icons = Orvel::ComponentFactory::Create(map, "WorldMapLodObjectMgr");
    // Creating the component is enough to set the shared instance; no frame has run. The scripts'
    // operations fail without these managers, so a scene has to create both.
    EXPECT_EQ(entities, WorldMapObjectMgr::_instance.Get());
    EXPECT_EQ(icons, WorldMapLodObjectMgr::_instance.Get());
}

}  // namespace
