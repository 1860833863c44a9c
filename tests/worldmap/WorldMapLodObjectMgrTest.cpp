// The zoomed-out icons: set-up, icon creation, the icon command table's
// records, picking by a ground position, the camera change and clearing,
// on a map scene with three icon groups.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/HostState.h"
#include "core/SingletonPool.h"
#include "engine/ComponentFactory.h"
#include "engine/ObjectTreeJson.h"
#include "engine/text/SdfSettings.h"
#include "files/AssetPackageFixture.h"
#include "files/assets/AddressableSpriteLoader.h"
#include "mapui/NGraphics.h"
#include "native/LuaEnv.h"
#include "support/SyntheticSdfFont.h"
#include "worldmap/support/MapScriptSceneTest.h"
#include "worldmap/support/WorldMapLodScene.h"

namespace {

using MapUI::MapImage;
using MapUI::MapSdfText;
using Scene = WorldMapLodScene;

// Valid group indices are therefore 0 to 2; the tests use -1 and 3 as the nearest invalid ones.
constexpr int32_t kGroups = 3;

// Widget ids of the icon table.
constexpr double kNone = 1, kIcon = 2, kName = 3, kFlag = 4, kGroup = 5, kLevel = 6, kMissing = 7,
                 kUnnamed = 99;
// Value ids.
constexpr double kCastle = 1, kSprite = 2, kAbc = 3, kLong = 4;
// The second entry of the value list in SetUp, which is how a record names it through `kSprite`.
constexpr const char* kOkAddress = "Assets/Arts/UI/Textures/Common/btn_ok.png";

// Builds the icon scene on top of whichever base fixture is given: the plain engine one for most
// tests, the asset catalog one where sprites have to load. The base depends on a template
// parameter, so its members need `this->` to be found.
template <class Base>
class LodSceneTest : public MapScriptSceneTest<Base, Scene> {
protected:
    void SetUp() override {
        MapScriptSceneTest<Base, Scene>::SetUp();
        // The base set-up has to run first, because the scene is built from its map, container,
        // font and camera.
        lod_.Build(this->map_, this->worldContainer_, this->font_, this->camera_);
        mgr_ = lod_.mgr;
        // Ids count from 1 in both lists, so value 1 is "Castle" and widget 2 is "Image_icon".
        // Widget 7, "Missing", has a name but no node in the icon, while 99 has no entry at all;
        // the two cases behave differently in the tests below.
        mgr_->InitLodObjectMgr(this->table_, this->List({"Castle", kOkAddress, "abc", "abcdefgh"}),
                               this->List({"None", "Image_icon", "Text_name", "Image_flag", "Group",
                                           "Group/Text_level", "Missing"}),
                               kGroups);
    }

public:
    // Writes the records from slot 1 on and applies them in the next frame.
    void Pass(const Records& records) {
        this->Write(*mgr_, records);
        this->Frames(1);
    }

    WorldMapLodObject* Icon(int32_t id) const { return mgr_->Find(id); }
    // Dereferences the icon, so the id must be registered; use Icon() to test whether it is.
    MapUI::Container* Root(int32_t id) const { return Icon(id)->root.Get(); }
    template <class T>
    T* Widget(int32_t id, const std::string& path) const {
        return lod_.Widget<T>(id, path);
    }
    Orvel::Vector3 LocalPosition(int32_t id, const std::string& path) const {
        return mgr_->GetLodObjectTransformByName(id, path)->localPosition();
    }
    // Children of a group object.
    size_t GroupSize(int32_t group) const {
        // The group must exist, since the parent lookup returns null for an unknown index.
        return mgr_->GetLodObjectParent(group)->children().size();
    }

protected:
    Scene lod_;
    WorldMapLodObjectMgr* mgr_ = nullptr;
};

using WorldMapLodObjectMgrTest = LodSceneTest<EngineTest>;

TEST_F(WorldMapLodObjectMgrTest, SetUpMakesTheGroupsUnderTheRootNode) {
    EXPECT_EQ(WorldMapLodObjectMgr::_instance.Get(), mgr_);
    EXPECT_EQ(mgr_->rootContainer.Get(), lod_.uiRoot);
    const auto& children = lod_.uiRootNode->transform()->children();
    ASSERT_EQ(children.size(), 3u);
    for (int32_t g = 0; g < kGroups; ++g) {
        SCOPED_TRACE(g);
        Orvel::Transform* group = mgr_->GetLodObjectParent(g);
        ASSERT_NE(group, nullptr);
        // The groups are children of the root node in index order, which ties group g to child g.
        EXPECT_EQ(group, children[static_cast<size_t>(g)]);
        EXPECT_EQ(group->gameObject()->GetName(), "Container");
        EXPECT_EQ(group->localPosition(), (Orvel::Vector3{0, 0, 0}));
        auto* container = group->gameObject()->GetComponent<MapUI::Container>();
        ASSERT_NE(container, nullptr);
        EXPECT_TRUE(container->initialised());
    }
    EXPECT_EQ(mgr_->parentActiveArray, (std::vector<bool>{true, true, true}));
    for (int32_t g : {-1, 3}) EXPECT_EQ(mgr_->GetLodObjectParent(g), nullptr) << g;
    EXPECT_EQ(mgr_->GetLodCommonParent(), lod_.objectLod2->transform());
}

TEST_F(WorldMapLodObjectMgrTest, GroupsKeepTheirPlaceUnderAMovedRootNodeAtZero) {
    lod_.uiRootNode->transform()->SetLocalPosition({5, 1, 7});
    WorldMapLodObjectMgr* other = lod_.mgrObject->AddComponent<WorldMapLodObjectMgr>();
    // The root node is assigned after the component was added, so the manager cannot have found
    // its container on waking and has to fetch it during set-up.
    other->uiRootNode = lod_.uiRootNode;
    other->InitLodObjectMgr(env_.NewTable(), env_.NewTable(), env_.NewTable(), 1);
    // The position is local, so zero means that the group moves along with the root node at (5, 1,
    // 7).
    EXPECT_EQ(other->GetLodObjectParent(0)->localPosition(), (Orvel::Vector3{0, 0, 0}));
    EXPECT_EQ(other->rootContainer.Get(), lod_.uiRoot) << "taken at set-up when it came later";
}

TEST_F(WorldMapLodObjectMgrTest, BadSetUpChangesNothing) {
    WorldMapLodObjectMgr* other = lod_.mgrObject->AddComponent<WorldMapLodObjectMgr>();
    EXPECT_THROW(other->InitLodObjectMgr(env_.NewTable(), env_.NewTable(), env_.NewTable(), 1),
                 std::invalid_argument)
        << "no uiRootNode";
    other->uiRootNode = lod_.uiRootNode;
    // The counts lie just outside the accepted range of 0 to kMaxGroups.
    for (int32_t count : {-1, WorldMapLodObjectMgr::kMaxGroups + 1}) {
        SCOPED_TRACE(count);
        EXPECT_THROW(other->InitLodObjectMgr(env_.NewTable(), List({"a"}), env_.NewTable(), count),
                     std::invalid_argument);
        // The value list holds one entry here, so an empty dictionary shows that the count was
        // refused before any value was stored.
        EXPECT_TRUE(other->parentDic.empty());
        EXPECT_TRUE(other->buffer.valueStrDic.empty());
    }
    EXPECT_EQ(lod_.uiRootNode->transform()->children().size(), 3u);
    // Id 1 is already taken from SetUp. A second registration throws and leaves the first text in
    // place.
    EXPECT_THROW(mgr_->AddVauleStrDic(1, "again"), std::invalid_argument);
    EXPECT_EQ(mgr_->buffer.valueStrDic.at(1), "Castle");
}

TEST_F(WorldMapLodObjectMgrTest, OpcodeOneCopiesATemplateIntoAGroup) {
    mgr_->cameraRotationX = 30;
    // A creation record holds the icon id, opcode 1, the group and the template: icon 7 goes into
    // group 1 as a copy of template 2.
    Pass({{7, 1, 1, 2}});
    WorldMapLodObject* icon = Icon(7);
    ASSERT_NE(icon, nullptr);
    Orvel::GameObject* obj = lod_.IconObject(7);
    EXPECT_EQ(obj->GetName(), Scene::kTemplateNames[2]);
    EXPECT_EQ(obj->transform()->parent(), mgr_->GetLodObjectParent(1));
    EXPECT_NE(obj, lod_.templates[2]);
    EXPECT_EQ(icon->parentIndex, 1);
    EXPECT_TRUE(icon->root->initialised());
    // The new icon takes its tilt from the stored `cameraRotationX`, which was set to 30 before
    // the record was applied.
    EXPECT_NEAR(obj->transform()->localEulerAngles().x, 30, 1e-3f);
    EXPECT_EQ(icon->position, (Orvel::Vector3{0, 0, 0}));
    ASSERT_NE(icon->imageIcon.Get(), nullptr);
    EXPECT_EQ(icon->imageIcon->gameObject()->transform()->parent(), obj->transform());
    EXPECT_EQ(icon->imageIcon->GetWidth(), Scene::kIconWidth) << "the copy keeps its size";
    // The cache of looked-up widgets starts empty, since `imageIcon` is kept in a field of its
    // own.
    EXPECT_TRUE(icon->displayObjDic.empty());
    EXPECT_EQ(mgr_->objIds, (std::vector<int32_t>{7}));
}

TEST_F(WorldMapLodObjectMgrTest, CreateLodObjectTakesTheTemplateFirst) {
    // The direct call takes template, id and group, whereas the record gives the group before the
    // template. Swapping them would still compile.
    mgr_->CreateLodObject(2, 7, 0);
    ASSERT_NE(Icon(7), nullptr);
    EXPECT_EQ(lod_.IconObject(7)->GetName(), Scene::kTemplateNames[2]);
    EXPECT_EQ(lod_.IconObject(7)->transform()->parent(), mgr_->GetLodObjectParent(0));
}

TEST_F(WorldMapLodObjectMgrTest, CreationWithoutATemplateOrGroupOrWithAKnownIdMakesNothing) {
    // Icon 5 is the one icon in group 0, which is why every row below must leave the group sizes
    // at 1 and 0.
    mgr_->CreateLodObject(0, 5, 0);
    MapUI::Container* existing = Root(5);
    Orvel::Object::DestroyImmediate(lod_.templates[1]);
    struct Case {
        const char* name;
        double template_, group;
        int32_t id;
    };
    // Each row breaks a single condition and keeps the rest valid. The index 0.5e10 is
    // 5,000,000,000, which does not fit an int32.
    const std::vector<Case> cases = {
        {"template index below the list", -1, 0, 8},
        {"template index past the list", 4, 0, 8},
        {"an empty slot", Scene::kEmptyTemplate, 0, 8},
        {"a template destroyed from outside", 1, 0, 8},
        {"a group set-up did not make", 0, 3, 8},
        {"a negative group", 0, -1, 8},
        {"an id already there", 2, 1, 5},
        {"a template index that is no integer", 0.5e10, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pass({{static_cast<double>(c.id), 1, c.group, c.template_}});
        EXPECT_EQ(Icon(8), nullptr);
        // For the row with the known id 5, the same root object shows that the existing icon was
        // neither replaced nor moved to group 1.
        EXPECT_EQ(Root(5), existing);
        EXPECT_EQ(GroupSize(0), 1u);
        EXPECT_EQ(GroupSize(1), 0u);
        EXPECT_EQ(mgr_->objMgr.size(), 1u);
    }
}

// One row of the effect table: the records to apply and a check that receives the id of the icon
// they were applied to. The first slot of each record is a placeholder that the test overwrites.
struct EffectCase {
    const char* name;
    Records records;  // target 0 stands for the icon
    std::function<void(WorldMapLodObjectMgrTest&, int32_t)> check;
};

// Records on an icon and what they leave; hidden icons take every one too.
std::vector<EffectCase> EffectCases() {
    using T = WorldMapLodObjectMgrTest;
    // Rows that expect no effect compare with the template's own state: the text "name", white
    // colours and alpha 1. Opcodes 1, 5 and 8 are missing here because they have tests of their
    // own. In the last row 9.5 must not be cut to 9, or the flag would be hidden.
    return {
        {"text",
         {{0, 2, kName, kCastle}},
         [](T& t, int32_t id) {
             EXPECT_EQ(t.Widget<MapSdfText>(id, "Text_name")->text(), u"Castle");
         }},
        {"text on an image",
         {{0, 2, kIcon, kCastle}},
         [](T& t, int32_t id) {
             // A text record aimed at an image is dropped, and the icon's text widget must not
             // take it instead.
             EXPECT_EQ(t.Widget<MapSdfText>(id, "Text_name")->text(), u"name");
         }},
        {"text of an unregistered value",
         {{0, 2, kName, 50}},
         [](T& t, int32_t id) {
             EXPECT_EQ(t.Widget<MapSdfText>(id, "Text_name")->text(), u"name");
         }},
        {"text of an unnamed widget id",
         {{0, 2, kUnnamed, kCastle}},
         [](T& t, int32_t id) {
             EXPECT_EQ(t.Widget<MapSdfText>(id, "Text_name")->text(), u"name");
         }},
        {"number 12",
         {{0, 3, kName, 12}},
         [](T& t, int32_t id) { EXPECT_EQ(t.Widget<MapSdfText>(id, "Text_name")->text(), u"12"); }},
        {"number 0.5",
         {{0, 3, kName, 0.5}},
         [](T& t, int32_t id) {
             EXPECT_EQ(t.Widget<MapSdfText>(id, "Text_name")->text(), u"0.5");
         }},
        {"nested text by path",
         {{0, 2, kLevel, kCastle}},
         [](T& t, int32_t id) {
             EXPECT_EQ(t.Widget<MapSdfText>(id, "Group/Text_level")->text(), u"Castle");
         }},
        {"position",
         {{0, 4, 10, 20}},
         [](T& t, int32_t id) {
             EXPECT_TRUE(t.Root(id)->Visible());
             // The two numbers are ground coordinates: they go to x and z, and y stays 0.
             EXPECT_EQ(t.Icon(id)->position, (Orvel::Vector3{10, 0, 20}));
             EXPECT_EQ(t.Root(id)->transform()->localPosition(), (Orvel::Vector3{10, 0, 20}));
         }},
        {"text colour",
         {{0, 6, kName, 0.5, 0.25, 1}},
         [](T& t, int32_t id) {
             // The record carries three channels, and alpha comes out as 1.
             EXPECT_EQ(t.Widget<MapSdfText>(id, "Text_name")->m_fontColor,
                       (Orvel::Color{0.5f, 0.25f, 1, 1}));
         }},
        {"text colour on an image",
         {{0, 6, kFlag, 0.5, 0.25, 1}},
         [](T& t, int32_t id) {
             EXPECT_EQ(t.Widget<MapImage>(id, "Image_flag")->color, Orvel::Color::white());
         }},
        {"hide",
         {{0, 7, 0, 0}},
         [](T& t, int32_t id) {
             EXPECT_FALSE(t.Root(id)->Visible());
             // Hiding keeps the icon registered, so later records still reach it.
             EXPECT_NE(t.Icon(id), nullptr);
         }},
        {"widget hidden",
         {{0, 9, kFlag, 0}},
         [](T& t, int32_t id) { EXPECT_FALSE(t.Widget<MapImage>(id, "Image_flag")->Visible()); }},
        {"widget hidden by any flag but 1",
         {{0, 9, kFlag, 2}},
         [](T& t, int32_t id) { EXPECT_FALSE(t.Widget<MapImage>(id, "Image_flag")->Visible()); }},
        {"widget shown again",
         {{0, 9, kFlag, 0}, {0, 9, kFlag, 1}},
         [](T& t, int32_t id) { EXPECT_TRUE(t.Widget<MapImage>(id, "Image_flag")->Visible()); }},
        {"scale",
         {{0, 10, kUnnamed, 3}},
         [](T& t, int32_t id) {
             // Scaling ignores the widget slot: even an id without a name scales the root, by the
             // same factor on all three axes.
             EXPECT_EQ(t.Root(id)->transform()->localScale(), (Orvel::Vector3{3, 3, 3}));
         }},
        {"offset of the root from the position",
         {{0, 4, 10, 20}, {0, 11, kNone, 2, 3}},
         [](T& t, int32_t id) {
             // "None" stands for the icon's root, which moves to 10 + 2 and 20 + 3. The stored
             // position stays at (10, 0, 20), so the offset does not become part of it.
             EXPECT_EQ(t.Root(id)->transform()->localPosition(), (Orvel::Vector3{12, 0, 23}));
             EXPECT_EQ(t.Icon(id)->position, (Orvel::Vector3{10, 0, 20}));
         }},
        {"offset of a widget",
         {{0, 4, 10, 20}, {0, 11, kFlag, 2, 3}},
         [](T& t, int32_t id) {
             // A widget's offset is local to the icon, so the icon's own position of (10, 0, 20)
             // does not enter into it.
             EXPECT_EQ(t.LocalPosition(id, "Image_flag"), (Orvel::Vector3{2, 0, 3}));
         }},
        {"image colour",
         {{0, 12, kFlag, 0.5, 0.25, 1}},
         [](T& t, int32_t id) {
             EXPECT_EQ(t.Widget<MapImage>(id, "Image_flag")->color,
                       (Orvel::Color{0.5f, 0.25f, 1, 1}));
         }},
        {"image colour on a text",
         {{0, 12, kName, 0.5, 0.25, 1}},
         [](T& t, int32_t id) {
             EXPECT_EQ(t.Widget<MapSdfText>(id, "Text_name")->m_fontColor, Orvel::Color::white());
         }},
        {"pair centring of two images",
         {{0, 11, kFlag, 7, 9}, {0, 13, kIcon, kFlag, 10, 0}},
         [](T& t, int32_t id) {
             // The pair is centred as one row of widths 40 and 60 with a gap of 10. Its left end
             // is at -110 / 2 = -55, so the centres are -55 + 20 = -35 and -55 + 40 + 10 + 30 =
             // 25. The flag's earlier offset of (7, 9) is overwritten, z included.
             EXPECT_EQ(t.LocalPosition(id, "Image_icon"), (Orvel::Vector3{-35, 0, 0}));
             EXPECT_EQ(t.LocalPosition(id, "Image_flag"), (Orvel::Vector3{25, 0, 0}));
         }},
        {"pair centring with a widget without a name",
         {{0, 13, kIcon, kUnnamed, 10, 0}},
         [](T& t, int32_t id) {
             // A widget id without a name cancels the whole record, so the first image is not
             // shifted either. In the next row the id has a name but no node, and the record still
             // counts: -0.5 * (40 + 0 + 10) + 20 = -5.
             EXPECT_EQ(t.LocalPosition(id, "Image_icon"), (Orvel::Vector3{0, 0, 0}));
         }},
        {"pair centring with a node without a widget",
         {{0, 13, kIcon, kMissing, 10, 0}},
         [](T& t, int32_t id) {
             // The missing one counts as width 0.
             EXPECT_EQ(t.LocalPosition(id, "Image_icon"), (Orvel::Vector3{-5, 0, 0}));
         }},
        {"alpha of a text",
         {{0, 14, kName, 0.5}},
         [](T& t, int32_t id) { EXPECT_EQ(t.Widget<MapSdfText>(id, "Text_name")->m_alpha, 0.5f); }},
        {"alpha of an image",
         {{0, 14, kFlag, 0.25}},
         [](T& t, int32_t id) {
             EXPECT_EQ(t.Widget<MapImage>(id, "Image_flag")->graphics->alpha(), 0.25f);
         }},
        {"alpha of a container fades its tree",
         {{0, 14, kGroup, 0.75}},
         [](T& t, int32_t id) {
             EXPECT_EQ(t.Widget<MapSdfText>(id, "Group/Text_level")->m_alpha, 0.75f);
             // Alpha spreads down the tree of the container alone; a text outside the group keeps
             // its 1.
             EXPECT_EQ(t.Widget<MapSdfText>(id, "Text_name")->m_alpha, 1.0f);
         }},
        {"an opcode outside the table",
         {{0, 15, kFlag, 0}, {0, 9.5, kFlag, 0}, {0, -2, kFlag, 0}},
         [](T& t, int32_t id) { EXPECT_TRUE(t.Widget<MapImage>(id, "Image_flag")->Visible()); }},
    };
}

TEST_F(WorldMapLodObjectMgrTest, EveryOpcodeActsOnShownAndHiddenIcons) {
    // Every case gets a new id and so a fresh icon, which keeps one case's changes from reaching
    // the next.
    int32_t id = 100;
    for (bool hidden : {false, true}) {
        for (const EffectCase& c : EffectCases()) {
            SCOPED_TRACE(std::string(c.name) + (hidden ? " (hidden icon)" : ""));
            ++id;
            mgr_->CreateLodObject(0, id, 0);
            ASSERT_NE(Icon(id), nullptr);
            Records records = c.records;
            // The hide record goes in front, so the case's own records all arrive at an icon that
            // is already hidden.
            if (hidden) records.insert(records.begin(), std::vector<double>{0, 7, 0, 0});
            for (auto& r : records) r[0] = id;
            Pass(records);
            c.check(*this, id);
            // Opcode 4 shows the icon again, so cases that begin with a position are exempt. The
            // others must take effect and leave the icon hidden.
            if (hidden && c.records.front()[1] != 4) {
                EXPECT_FALSE(Root(id)->Visible());
            }
        }
    }
    // Unknown values, widgets and opcodes are passed over without logging an error.
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(WorldMapLodObjectMgrTest, APositionRecordShowsAnIconThatWasHidden) {
    mgr_->CreateLodObject(0, 7, 0);
    Pass({{7, 7, 0, 0}});
    EXPECT_FALSE(Root(7)->Visible());
    // Hiding deactivates the game object itself, not just the container's visible flag, and the
    // position record has to undo both.
    EXPECT_FALSE(lod_.IconObject(7)->activeSelf());
    Pass({{7, 4, 1, 2}});
    EXPECT_TRUE(Root(7)->Visible());
    EXPECT_TRUE(lod_.IconObject(7)->activeSelf());
}

TEST_F(WorldMapLodObjectMgrTest, RecordsForUnregisteredIconsAreSkippedByTheirOwnLength) {
    mgr_->CreateLodObject(0, 7, 0);
    // Read with the wrong length, the position record after these would be
    // read from the wrong slots.
    const Records skipped = {
        {99, 6, kName, 0.5, 0.5, 0.5},
        {99, 12, kFlag, 0.5, 0.5, 0.5},
        {99, 13, kIcon, kFlag, 10, 1},
        {99, 5, kIcon, kSprite, 1},
        {99, 11, kNone, 4, 4},
        {99, 2, kName, kCastle},
        {99, 7, 0, 0},
        {99, 4, 4, 4},
    };
    for (const auto& record : skipped) {
        SCOPED_TRACE(record[1]);
        // For example, the first record has six slots. Read as four, its last two 0.5 values would
        // be taken for the next id and opcode, and icon 7 would not arrive at (10, 0, 20).
        Pass({record, {7, 4, 10, 20}});
        EXPECT_EQ(Icon(7)->position, (Orvel::Vector3{10, 0, 20}));
        EXPECT_TRUE(Root(7)->Visible());
        // Back to zero, so that the next round cannot pass on the position left by this one.
        Pass({{7, 4, 0, 0}});
    }
    // Skipping a record must not register the unknown id 99.
    EXPECT_EQ(mgr_->objMgr.size(), 1u);
}

TEST_F(WorldMapLodObjectMgrTest, OpcodeEightShowsAndHidesAGroup) {
    auto* group1 = mgr_->GetLodObjectParent(1)->gameObject()->GetComponent<MapUI::Container>();
    // For opcode 8 the first slot names no icon; the third slot is the group and the fourth the
    // flag.
    Pass({{0, 8, 1, 0}});
    EXPECT_FALSE(group1->Visible());
    EXPECT_EQ(mgr_->parentActiveArray, (std::vector<bool>{true, false, true}));
    Pass({{0, 8, 1, 1}});
    EXPECT_TRUE(group1->Visible());
    EXPECT_EQ(mgr_->parentActiveArray, (std::vector<bool>{true, true, true}));
    // 3 and -1 lie just outside the groups, and 1.5e12 does not even fit an int32. None of them
    // may change a group.
    for (double unknown : {3.0, -1.0, 1.5e12}) {
        SCOPED_TRACE(unknown);
        Pass({{0, 8, unknown, 0}});
        EXPECT_EQ(mgr_->parentActiveArray, (std::vector<bool>{true, true, true}));
        for (int32_t g = 0; g < kGroups; ++g)
            EXPECT_TRUE(mgr_->GetLodObjectParent(g)->gameObject()->activeSelf());
    }
}

TEST_F(WorldMapLodObjectMgrTest, PairCentringMeasuresATextAtOnceWhenAsked) {
    mgr_->CreateLodObject(0, 7, 0);
    Pass({{7, 2, kName, kAbc}});
    Frames(1);
    // Laid out, "abc" spans its three glyphs: 2 advances and one glyph.
    ASSERT_NEAR(Widget<MapSdfText>(7, "Text_name")->GetWidth(), 34, 1e-4f);

    // The new text is not laid out yet: its last layout's width counts.
    Pass({{7, 2, kName, kLong}, {7, 13, kName, kIcon, 10, 0}});
    // The last slot of the centring record is 0, so the old width of 34 is used: c = -0.5 * (34 +
    // 40 + 10) = -42, which puts the text at -25 and the image at 22.
    const float c = -0.5f * (34 + Scene::kIconWidth + 10);
    EXPECT_NEAR(LocalPosition(7, "Text_name").x, c + 17, 1e-4f);
    EXPECT_NEAR(LocalPosition(7, "Image_icon").x, c + 34 + 10 + 20, 1e-4f);

    // Measured at once: the new "abc" is 30.01 wide, whatever the last layout.
    Pass({{7, 2, kName, kAbc}, {7, 13, kName, kIcon, 10, 1}});
    // With 1 in the last slot the new text is measured at once: m = -0.5 * (30.01 + 40 + 10) =
    // -40.005, which puts the text at about -25 and the image at about 20.
    const float m = -0.5f * (30.01f + Scene::kIconWidth + 10);
    EXPECT_NEAR(LocalPosition(7, "Text_name").x, m + 0.5f * 30.01f, 1e-4f);
    EXPECT_NEAR(LocalPosition(7, "Image_icon").x, m + 30.01f + 10 + 20, 1e-4f);
}

TEST_F(WorldMapLodObjectMgrTest, WidgetLookupsAreCachedMissesIncluded) {
    mgr_->CreateLodObject(0, 7, 0);
    // The lookup for this record fails, and the failure is stored as a null entry under the name.
    Pass({{7, 9, kMissing, 0}});
    ASSERT_TRUE(Icon(7)->displayObjDic.contains("Missing"));
    EXPECT_EQ(Icon(7)->displayObjDic.at("Missing").Get(), nullptr);
    // A widget that turns up later under the name stays unknown.
    Orvel::GameObject* late = Scene::Child(lod_.IconObject(7), "Missing");
    late->AddComponent<MapUI::Container>();
    Pass({{7, 9, kMissing, 0}});
    // The cached null still answers, so the hide record does not reach the new object. Code that
    // adds widgets to an icon after a failed lookup cannot rely on records finding them.
    EXPECT_TRUE(late->activeSelf());
    // "None" resolves to the root directly and leaves no entry in the cache.
    EXPECT_EQ(Icon(7)->GetDisplayObjByName("None"), Root(7));
    EXPECT_FALSE(Icon(7)->displayObjDic.contains("None"));
}

TEST_F(WorldMapLodObjectMgrTest, TransformLookupsByPathAndTheirMisses) {
    mgr_->CreateLodObject(0, 7, 0);
    Orvel::Transform* level = mgr_->GetLodObjectTransformByName(7, "Group/Text_level");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->gameObject()->GetName(), "Text_level");
    EXPECT_TRUE(level->IsChildOf(lod_.IconObject(7)->transform()));
    // An unknown path and an unknown icon id both give null rather than an exception, so callers
    // have to check.
    EXPECT_EQ(mgr_->GetLodObjectTransformByName(7, "Group/Nothing"), nullptr);
    EXPECT_EQ(mgr_->GetLodObjectTransformByName(8, "Image_icon"), nullptr);
}

// Picking tests with a camera that looks straight down, so that the area an icon covers can be
// read off its ground position.
class LodPickTest : public WorldMapLodObjectMgrTest {
protected:
    void SetUp() override {
        WorldMapLodObjectMgrTest::SetUp();
        // Looking straight down, the icons' images lie flat on the ground:
        // each covers x +-20 and z +-10 around its position.
        camera_->transform()->SetLocalEulerAngles({90, 0, 0});
        // Makes the manager take over the new camera rotation before any icon exists, so icons
        // created later lie flat as well. Scale 1 keeps their images at 40 by 20.
        mgr_->CameraChangeLodUpdate(1);
    }
    // Both arguments are in and out: a hit replaces them with the picked icon's x and z, a miss
    // returns 0 and leaves them alone.
    int32_t Pick(float& x, float& y) const { return mgr_->GetClickObjectIcon(x, y); }
};

TEST_F(LodPickTest, TheFirstIconCreatedUnderThePointWins) {
    // The creation order 8, 7, 9 differs from the id order, so the result tells the two apart.
    mgr_->CreateLodObject(0, 8, 0);
    mgr_->CreateLodObject(0, 7, 1);
    mgr_->CreateLodObject(0, 9, 0);
    Pass({{8, 4, 100, 200}, {7, 4, 110, 205}, {9, 4, 300, 300}});
    // The point lies in both images: icon 8 covers x 80 to 120 and z 190 to 210, icon 7 covers x
    // 90 to 130 and z 195 to 215.
    float x = 105, y = 203;
    EXPECT_EQ(Pick(x, y), 8);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);

    // Icon 8 hidden: the next one under the point.
    Pass({{8, 7, 0, 0}});
    // The hit before wrote the icon's position into both variables, so the point has to be set
    // again.
    x = 105, y = 203;
    EXPECT_EQ(Pick(x, y), 7);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 205);

    // A hidden group is never picked, its icons' roots shown or not.
    Pass({{8, 4, 100, 200}, {0, 8, 0, 0}, {0, 8, 1, 0}});
    // The position record has shown icon 8 again, so the miss below is due to its hidden group.
    EXPECT_TRUE(Root(8)->Visible());
    x = 105, y = 203;
    EXPECT_EQ(Pick(x, y), 0);
    EXPECT_EQ(x, 105);
    EXPECT_EQ(y, 203);
}

TEST_F(LodPickTest, APointOutsideEveryImageHitsNothing) {
    mgr_->CreateLodObject(0, 7, 0);
    Pass({{7, 4, 100, 200}});
    struct Case {
        float x, y;
        int32_t hit;
    };
    // Left and bottom edges in, right and top out; the image is 40 x 20.
    const std::vector<Case> cases = {{100, 200, 7}, {80.5f, 190.5f, 7}, {119.5f, 209.5f, 7},
                                     {121, 200, 0}, {100, 211, 0},      {79, 200, 0},
                                     {100, 189, 0}};
    // The image spans x 80 to 120 and z 190 to 210. The hits near its corners lie half a unit
    // inside, the misses one unit outside.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        float x = c.x, y = c.y;
        EXPECT_EQ(Pick(x, y), c.hit);
        if (c.hit == 0) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        }
    }
}

TEST_F(WorldMapLodObjectMgrTest, ACameraChangeScalesEveryIconAndTiltsOnlyOnANewRotation) {
    mgr_->CreateLodObject(0, 7, 0);
    mgr_->CreateLodObject(1, 8, 2);
    Orvel::GameObject* follower = Scene::Child(lod_.objectLod2, "follower");
    Orvel::GameObject* dropped = Scene::Child(lod_.objectLod2, "dropped");
    mgr_->AddOrRemoveObjInLodList(follower, true);
    mgr_->AddOrRemoveObjInLodList(dropped, true);
    // Adding twice stores the object once, so a single removal is enough, and removing it again
    // does no harm.
    mgr_->AddOrRemoveObjInLodList(dropped, true);
    mgr_->AddOrRemoveObjInLodList(dropped, false);
    mgr_->AddOrRemoveObjInLodList(dropped, false);
    EXPECT_EQ(mgr_->lodObjectList.size(), 1u);

    mgr_->CameraChangeLodUpdate(2);
    EXPECT_NEAR(mgr_->cameraRotationX, Scene::kCameraPitch, 1e-3f);
    for (Orvel::Transform* t :
         {Root(7)->transform(), Root(8)->transform(), follower->transform()}) {
        SCOPED_TRACE(t->gameObject()->GetName());
        EXPECT_EQ(t->localScale(), (Orvel::Vector3{2, 2, 2}));
        EXPECT_NEAR(t->localEulerAngles().x, Scene::kCameraPitch, 1e-3f);
    }
    // Objects taken off the list are no longer scaled, although this one still sits beside the
    // follower under the common parent.
    EXPECT_EQ(dropped->transform()->localScale(), (Orvel::Vector3{1, 1, 1}));

    // The same camera rotation: scaled again, but no rotation is written.
    for (Orvel::Transform* t : {Root(7)->transform(), follower->transform()})
        t->SetLocalEulerAngles({10, 0, 0});
    // The angle of 10 set above is a marker: it survives because the camera's rotation equals the
    // stored one. Code that turns an icon itself keeps its angle until the camera's rotation
    // changes.
    mgr_->CameraChangeLodUpdate(0.5f);
    for (Orvel::Transform* t : {Root(7)->transform(), follower->transform()}) {
        SCOPED_TRACE(t->gameObject()->GetName());
        EXPECT_EQ(t->localScale(), (Orvel::Vector3{0.5f, 0.5f, 0.5f}));
        EXPECT_NEAR(t->localEulerAngles().x, 10, 1e-3f);
    }

    // An icon made later is tilted to the stored rotation.
    mgr_->CreateLodObject(0, 9, 0);
    EXPECT_NEAR(Root(9)->transform()->localEulerAngles().x, Scene::kCameraPitch, 1e-3f);
}

TEST_F(WorldMapLodObjectMgrTest, ACameraChangeRescalesTheSdfFactorOfLaidOutTexts) {
    mgr_->CreateLodObject(0, 7, 0);
    Pass({{7, 2, kName, kAbc}});
    // The text has to be laid out before the change, because the checks below are about adjusting
    // a finished layout.
    Frames(1);
    MapSdfText* text = Widget<MapSdfText>(7, "Text_name");
    ASSERT_FALSE(text->havePropertiesChanged());
    ASSERT_EQ(text->m_previousLossyScaleY, 1);
    mgr_->CameraChangeLodUpdate(3);
    // The stored scale follows the icon from 1 to 3. The clean flag checked next shows that the
    // text was not marked for a new layout.
    EXPECT_NEAR(text->m_previousLossyScaleY, 3, 1e-5f);
    EXPECT_FALSE(text->havePropertiesChanged()) << "without a layout";
}

TEST_F(WorldMapLodObjectMgrTest, TheRootNodeSwitchesTheIconsAndTheCommonParent) {
    // One switch covers two separate trees, the icons under the root node and the objects under
    // the common parent.
    mgr_->SetLodRootNodeActive(false);
    EXPECT_FALSE(lod_.uiRoot->Visible());
    EXPECT_FALSE(lod_.uiRootNode->activeSelf());
    EXPECT_FALSE(lod_.objectLod2->activeSelf());
    mgr_->SetLodRootNodeActive(true);
    EXPECT_TRUE(lod_.uiRoot->Visible());
    EXPECT_TRUE(lod_.objectLod2->activeSelf());
}

TEST_F(WorldMapLodObjectMgrTest, ObjectsDestroyedFromOutsideAreSkipped) {
    mgr_->CreateLodObject(0, 7, 0);
    mgr_->CreateLodObject(0, 8, 1);
    mgr_->CreateLodObject(0, 9, 0);
    // The first record puts the flag widget into icon 9's cache while it still exists, so later
    // records meet a cached reference to a destroyed object.
    Pass({{9, 9, kFlag, 1}, {9, 4, 0, 0}});
    Orvel::GameObject* follower = Scene::Child(lod_.objectLod2, "follower");
    mgr_->AddOrRemoveObjInLodList(follower, true);
    Orvel::Object::DestroyImmediate(lod_.IconObject(7));
    // Destroying the group takes icon 8 with it, since the icon is a child of the group.
    Orvel::Object::DestroyImmediate(mgr_->GetLodObjectParent(1)->gameObject());
    Orvel::Object::DestroyImmediate(
        mgr_->GetLodObjectTransformByName(9, "Image_flag")->gameObject());
    Orvel::Object::DestroyImmediate(follower);

    Records all;
    // Every effect record is sent twice: to icon 7, whose object is gone, and to icon 9, which has
    // lost its flag but must survive them all.
    for (const EffectCase& c : EffectCases())
        for (auto r : c.records) {
            r[0] = 7;
            all.push_back(r);
            r[0] = 9;
            all.push_back(r);
        }
    Pass(all);
    // Moves the remaining icon away from the origin, where the pick below is tried.
    Pass({{9, 4, 500, 500}});
    mgr_->CreateLodObject(0, 10, 1);
    EXPECT_EQ(Icon(10), nullptr) << "the group is gone";
    EXPECT_EQ(mgr_->GetLodObjectParent(1), nullptr);
    Pass({{0, 8, 1, 0}});
    mgr_->CameraChangeLodUpdate(2);
    float x = 0, y = 0;
    EXPECT_EQ(mgr_->GetClickObjectIcon(x, y), 0);
    mgr_->ClearAllWorldMapObject();
    EXPECT_EQ(mgr_->GetLodObjectTransformByName(7, "Image_icon"), nullptr);
    // The scale record in the table had set 3, and the camera change then wrote 2, so the
    // surviving icon was still being served after all the losses.
    EXPECT_EQ(Root(9)->transform()->localScale(), (Orvel::Vector3{2, 2, 2}));
}

TEST_F(WorldMapLodObjectMgrTest, TheRefreshMessageComesAndTheFlagGoesDown) {
    mgr_->CreateLodObject(0, 7, 0);
    Pass({{7, 4, 1, 2}});
    // A pass that applies records sends a single message to the script side, which collects them
    // in `received`.
    EXPECT_EQ(env_.DoString("return #received")[0].As<int32_t>(), 1);
    EXPECT_EQ(env_.DoString("return received[1]")[0].As<int32_t>(), 24);
    EXPECT_FALSE(mgr_->buffer.refreshTag);
    EXPECT_EQ(Icon(7)->position, (Orvel::Vector3{1, 0, 2}));
    // A further frame without new records must not send the message again.
    Frames(1);
    EXPECT_EQ(env_.DoString("return #received")[0].As<int32_t>(), 1) << "the flag stays down";
}

TEST_F(WorldMapLodObjectMgrTest, OnlyTheLiveManagerIsTheInstance) {
    Orvel::GameObject* second = Scene::Child(map_, "second");
    auto* other = second->AddComponent<WorldMapLodObjectMgr>();
    // The manager added last takes over as the instance.
    EXPECT_EQ(WorldMapLodObjectMgr::_instance.Get(), other);
    // Destroying the earlier manager must not clear the instance, which already points to the
    // other one. Destroying the current one, further down, does clear it.
    Orvel::Object::DestroyImmediate(lod_.mgrObject);
    EXPECT_EQ(WorldMapLodObjectMgr::_instance.Get(), other);
    Orvel::Object::DestroyImmediate(second);
    EXPECT_EQ(WorldMapLodObjectMgr::_instance.Get(), nullptr);
}

TEST_F(WorldMapLodObjectMgrTest, ASceneFileSetsTheManagersFields) {
    // The scene text names the component by its type name, so the type has to be registered before
    // the tree is built.
    Orvel::ComponentFactory::Register<WorldMapLodObjectMgr>(WorldMapLodObjectMgr::TypeName);
    Orvel::GameObject* scene = Orvel::ObjectTreeJson::Instantiate(R"({
      "name": "lod",
      "components": [{"type": "WorldMapLodObjectMgr", "fields": {
        "mainCamera": {"object": "lod/camera", "component": "Camera"},
        "templateList.0": {"object": "lod/city"},
        "templateList.1": null,
        "templateList.2": {"object": "lod/camp"},
        "uiRootNode": {"object": "lod/ui"},
        "objectLod2": {"object": "lod/common", "component": "Transform"}}}],
      "children": [
        {"name": "camera", "components": [{"type": "Camera"}]},
        {"name": "ui", "components": [{"type": "MapUI.Container"}]},
        {"name": "common"},
        {"name": "city", "active": false},
        {"name": "camp", "active": false}]})");
    auto* loaded = scene->GetComponent<WorldMapLodObjectMgr>();
    ASSERT_NE(loaded, nullptr);
    Orvel::Transform* t = scene->transform();
    EXPECT_EQ(loaded->mainCamera.Get(),
              t->Find("camera")->gameObject()->GetComponent<Orvel::Camera>());
    // The indexed keys fill the list slot by slot, and the null entry keeps its place. Template
    // indices in creation records would shift if empty slots were dropped.
    ASSERT_EQ(loaded->templateList.size(), 3u);
    EXPECT_EQ(loaded->templateList[0].Get(), t->Find("city")->gameObject());
    EXPECT_EQ(loaded->templateList[1].Get(), nullptr);
    EXPECT_EQ(loaded->templateList[2].Get(), t->Find("camp")->gameObject());
    EXPECT_EQ(loaded->uiRootNode.Get(), t->Find("ui")->gameObject());
    EXPECT_EQ(loaded->objectLod2.Get(), t->Find("common"));
    EXPECT_EQ(loaded->rootContainer.Get(),
              t->Find("ui")->gameObject()->GetComponent<MapUI::Container>())
        << "taken when the manager wakes";
    EXPECT_EQ(WorldMapLodObjectMgr::_instance.Get(), loaded);
}

// Sprites load through the asset catalog.
class LodSpriteTest : public LodSceneTest<AssetCatalogTest> {
protected:
    // The map goes first, together with the icons and their sprite loaders, and one more frame
    // runs while the base fixture is still up.
    void TearDown() override {
        Orvel::Object::DestroyImmediate(map_);
        Frames(1);
        LodSceneTest<AssetCatalogTest>::TearDown();
    }
    // The path must name an existing image, because the widget is dereferenced; the loader itself
    // may be null.
    AddressableSpriteLoader* Loader(int32_t id, const std::string& path) const {
        return Widget<MapImage>(id, path)->gameObject()->GetComponent<AddressableSpriteLoader>();
    }
};

TEST_F(LodSpriteTest, OpcodeFiveLoadsTheSpriteAtItsNativeSizeWhenAsked) {
    mgr_->CreateLodObject(0, 7, 0);
    // The last slot asks for the sprite's native size: the icon gets 1 and is resized, the flag
    // gets 0 and keeps its width. The third record aims at a text and must not give it a loader.
    Pass({{7, 5, kIcon, kSprite, 1}, {7, 5, kFlag, kSprite, 0}, {7, 5, kName, kSprite, 1}});
    // Loading takes several frames, so the sprites are checked after a few have passed.
    Frames(5);
    auto* icon = Widget<MapImage>(7, "Image_icon");
    auto* flag = Widget<MapImage>(7, "Image_flag");
    ASSERT_NE(icon->curSprite.Get(), nullptr);
    EXPECT_EQ(icon->GetWidth(), icon->curSprite->rect().width);
    ASSERT_NE(flag->curSprite.Get(), nullptr);
    EXPECT_EQ(flag->GetWidth(), Scene::kFlagWidth);
    EXPECT_EQ(
        Widget<MapSdfText>(7, "Text_name")->gameObject()->GetComponent<AddressableSpriteLoader>(),
        nullptr);
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(LodSpriteTest, AHiddenIconTakesTheImageRecordAndLoadsOnceShown) {
    mgr_->CreateLodObject(0, 7, 0);
    // The icon is hidden before the sprite record arrives. The record still adds the loader, but
    // loading waits until the object is active.
    Pass({{7, 7, 0, 0}, {7, 5, kIcon, kSprite, 1}});
    Frames(5);
    auto* icon = Widget<MapImage>(7, "Image_icon");
    ASSERT_NE(Loader(7, "Image_icon"), nullptr);
    EXPECT_EQ(icon->curSprite.Get(), nullptr) << "an inactive object's loader waits";
    Pass({{7, 4, 1, 1}});
    Frames(5);
    ASSERT_NE(icon->curSprite.Get(), nullptr);
    // The request for the native size was made while the icon was hidden and has to survive the
    // wait.
    EXPECT_EQ(icon->GetWidth(), icon->curSprite->rect().width);
}

TEST_F(LodSpriteTest, ClearingReleasesTheSpritesOfCachedWidgetsAndKeepsTheIcons) {
    mgr_->CreateLodObject(0, 7, 0);
    mgr_->CreateLodObject(0, 8, 1);
    // The last record looks up "Missing" and so caches a null widget, which the clearing below has
    // to step over.
    Pass({{7, 5, kIcon, kSprite, 1},
          {7, 5, kFlag, kSprite, 0},
          {8, 5, kIcon, kSprite, 1},
          {7, 9, kMissing, 1}});
    Frames(5);
    // Without valid handles at this point, the invalid ones after clearing would prove nothing.
    for (auto [id, path] : {std::pair{7, "Image_icon"}, {7, "Image_flag"}, {8, "Image_icon"}})
        ASSERT_TRUE(Loader(id, path)->curOperationHandle.IsValid()) << id << path;
    mgr_->ClearAllWorldMapObject();
    for (auto [id, path] : {std::pair{7, "Image_icon"}, {7, "Image_flag"}, {8, "Image_icon"}})
        EXPECT_FALSE(Loader(id, path)->curOperationHandle.IsValid()) << id << path;
    // Clearing lets go of the sprites but leaves the icons registered and their objects alive, so
    // it does not free the ids for new icons.
    EXPECT_NE(Icon(7), nullptr);
    EXPECT_NE(lod_.IconObject(8), nullptr);
    EXPECT_EQ(mgr_->objMgr.size(), 2u);
}

}  // namespace
