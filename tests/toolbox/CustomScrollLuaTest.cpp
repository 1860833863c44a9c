// A 1,000-item list of two templates driven from a script through the Host
// bindings alone: the script stores its three functions, subscribes to the
// head and tail events with the toolbox adapters, fills the list from a
// table and scrolls it by the normalised position. Every step's calls are
// checked against the order the list promises.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/EngineObjectBinding.h"
#include "core/LogCapture.h"
#include "core/ScriptBindings.h"
#include "core/toolbox/ScriptBindings.h"
#include "engine/ComponentFactory.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "native/LuaEnv.h"
#include "native/LuaRef.h"
#include "ui/ScriptBindings.h"
#include "ui/scroll/CustomScroll.h"
#include "ui/scroll/ScrollComponents.h"
#include "ui/support/CustomScrollFixture.h"

namespace {

constexpr int kItems = 1000;
constexpr float kViewHeight = 600;
const float kHeights[] = {50, 80};  // template 0, template 1

// One call of the script functions or one event, as the script noted it.
struct Call {
    std::string kind;          // create, disappear, refresh, head, tail
    int32_t id = 0;            // instance id (create, disappear, refresh)
    int32_t index = 0;         // refresh: the item; head / tail: the event's index
    int32_t rangeAtEvent = 0;  // head / tail: list.headIndex / list.tailIndex then
    std::string name;          // the instance's name (create, refresh)
};

// The scripts of a screen: functions noting every call, the data table and
// a step that scrolls to a position.
constexpr const char* kScript = R"(
    calls = {}
    local function note(...) calls[#calls + 1] = table.concat({ ... }, ' ') end
    Host.Utils.AddHeadIndexListener(list, function(i) note('head', 0, i, list.headIndex) end)
    Host.Utils.AddTailIndexChangeListener(list, function(i) note('tail', 0, i, list.tailIndex) end)
    list:InitScroll(function(obj, index)
        assert(math.type(index) == 'integer')
        note('refresh', obj:GetInstanceID(), index, 0, obj.name)
    end)
    list:CreateSingleExtraFunc(function(obj, bind) note('create', obj:GetInstanceID(), 0, 0, obj.name) end)
    list:DisappearSingleFunc(function(obj) note('disappear', obj:GetInstanceID(), 0, 0) end)
    data = {}
    for i = 1, ITEMS do data[i] = (i % 3 == 0 or i % 7 == 0) and 1 or 0 end
    function fill() list:RefreshScroll(data, true, false) end
    function scrollTo(p) list.verticalNormalizedPosition = p end
    function shown()
        local ids = list:GetSceneObjectsID()
        return list.headIndex, list.tailIndex, table.concat(ids, ' ')
    end
)";

class CustomScrollLuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::Engine::Reset();
        BuildScreen();
        env_.Register(RegisterCoreBindings)
            .Register(RegisterUiBindings)
            .Register(RegisterToolboxBindings);
        env_.SetGlobal("list", list_);
        env_.SetGlobal("ITEMS", kItems);
        env_.DoString(kScript);
    }
    void TearDown() override {
        env_.Dispose();
        Orvel::Engine::Reset();
    }

    // The list's screen as content would bring it: a 400 x 600 view whose
    // content hangs from its top edge, a column layout sized by its records,
    // and two templates of different heights.
    void BuildScreen() {
        const CustomScrollTesting::ListScreen screen =
            CustomScrollTesting::MakeListScreen({400, kViewHeight});
        Orvel::GameObject* content = screen.content->gameObject();
        CustomScrollTesting::AddColumn(content);
        CustomScrollTesting::FitHeight(content);
        Orvel::GameObject* viewObject = screen.view->gameObject();
        CustomScrollTesting::ScrollVertically(viewObject->AddComponent<Orvel::ScrollRect>(),
                                              screen.content,
                                              Orvel::ScrollRect::MovementType::Clamped);
        list_ = viewObject->AddComponent<CustomScroll>();
        for (int t = 0; t < 2; ++t) list_->itemRescources.emplace_back(Template(t));
        viewObject->SetActive(true);
    }
    static Orvel::GameObject* Template(int t) {
        return CustomScrollTesting::MakeTemplate(t == 0 ? "ItemA" : "ItemB", {400, kHeights[t]});
    }

    static int TemplateOf(int32_t index) {
        const int i = index + 1;  // the script's table counts from 1
        return i % 3 == 0 || i % 7 == 0 ? 1 : 0;
    }

    // The calls noted since the last take.
    std::vector<Call> TakeCalls() {
        std::vector<Call> calls;
        const auto table =
            env_.DoString("local c = calls calls = {} return c").at(0).As<Lua::Table>();
        for (size_t i = 1; i <= table.Length(); ++i) {
            std::istringstream line(table.Get<std::string>(static_cast<int64_t>(i)));
            Call c;
            line >> c.kind >> c.id >> c.index >> c.rangeAtEvent >> c.name;
            calls.push_back(c);
        }
        return calls;
    }

    struct Range {
        int32_t head = 0;
        int32_t tail = 0;
        std::vector<int32_t> ids;
    };
    Range Shown() {
        const auto r = env_.DoString("return shown()");
        Range range{r.at(0).As<int32_t>(), r.at(1).As<int32_t>(), {}};
        std::istringstream ids(r.at(2).As<std::string>());
        for (int32_t id = 0; ids >> id;) range.ids.push_back(id);
        return range;
    }

    // Checks one step's calls against the ranges before and after it, and
    // keeps what each instance shows.
    void CheckStep(const Range& before, const Range& after, const std::vector<Call>& calls,
                   const std::string& what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(after.ids.size(), static_cast<size_t>(after.tail - after.head + 1));
        const std::set<int32_t> oldIds(before.ids.begin(), before.ids.end());
        const std::set<int32_t> newIds(after.ids.begin(), after.ids.end());
        ASSERT_EQ(newIds.size(), after.ids.size()) << "an instance shown twice";

        // Phases in order: events, creates (both before any disappear),
        // disappears, refreshes.
        enum Phase { Events, Creates, Disappears, Refreshes };
        int phase = Events;
        std::vector<int32_t> refreshed;
        for (const Call& c : calls) {
            if (c.kind == "head" || c.kind == "tail") {
                EXPECT_LE(phase, Creates) << c.kind << " after a disappear or refresh";
                // The range fields still hold the old values.
                EXPECT_EQ(c.rangeAtEvent, c.kind == "head" ? before.head : before.tail) << c.kind;
                EXPECT_EQ(c.index, c.kind == "head" ? after.head : after.tail) << c.kind;
            } else if (c.kind == "create") {
                EXPECT_LE(phase, Creates) << "create after a disappear or refresh";
                phase = Creates;
                EXPECT_TRUE(created_.insert(c.id).second) << "created twice: " << c.id;
                EXPECT_FALSE(oldIds.count(c.id));
                EXPECT_TRUE(newIds.count(c.id)) << "a new instance that is not shown";
            } else if (c.kind == "disappear") {
                EXPECT_LE(phase, Disappears) << "disappear after a refresh";
                phase = Disappears;
                EXPECT_TRUE(oldIds.count(c.id)) << "disappear of an instance not shown before";
                EXPECT_FALSE(newIds.count(c.id)) << "disappear of an instance still shown";
                pooled_.insert(c.id);
            } else {
                ASSERT_EQ(c.kind, "refresh");
                phase = Refreshes;
                refreshed.push_back(c.index);
                EXPECT_NE(c.name.find(TemplateOf(c.index) == 0 ? "ItemA" : "ItemB"),
                          std::string::npos)
                    << "item " << c.index << " shown by " << c.name;
                showing_[c.id] = c.index;
            }
        }
        // Head additions descending, then tail additions ascending: exactly
        // the items that came into the range.
        std::vector<int32_t> expected;
        for (int32_t k = std::min(before.head - 1, after.tail); k >= after.head; --k)
            expected.push_back(k);
        for (int32_t k = std::max(before.tail + 1, after.head); k <= after.tail; ++k)
            expected.push_back(k);
        EXPECT_EQ(refreshed, expected);
        // Each shown instance shows its own item; one that came back from a
        // pool was not created again.
        for (int32_t k = after.head; k <= after.tail; ++k) {
            const int32_t id = after.ids[static_cast<size_t>(k - after.head)];
            EXPECT_EQ(showing_[id], k) << "instance " << id;
            if (!oldIds.count(id)) {
                EXPECT_TRUE(created_.count(id) || pooled_.count(id));
            }
        }
        // Events only for a changed head or tail, once each.
        const auto count = [&calls](const char* kind) {
            return std::count_if(calls.begin(), calls.end(),
                                 [kind](const Call& c) { return c.kind == kind; });
        };
        EXPECT_LE(count("head"), 2);
        EXPECT_LE(count("tail"), 2);
        if (before.head == after.head) {
            EXPECT_EQ(count("head"), 0);
        }
        if (before.tail == after.tail) {
            EXPECT_EQ(count("tail"), 0);
        }
    }

    void Frame() { Orvel::Engine::RunFrame(1.0f / 30); }

    LogCapture log_;
    Lua::Env env_;
    CustomScroll* list_ = nullptr;
    std::set<int32_t> created_;
    std::set<int32_t> pooled_;
    std::map<int32_t, int32_t> showing_;  // instance id -> item index
};

TEST_F(CustomScrollLuaTest, ScriptCallsOfEveryStepComeInTheListsOrder) {
    Frame();
    env_.DoString("fill()");
    Frame();
    Range range = Shown();
    {
        const std::vector<Call> calls = TakeCalls();
        ASSERT_FALSE(calls.empty());
        CheckStep(Range{0, -1, {}}, range, calls, "fill");
        EXPECT_EQ(range.head, 0);
        // 600 high: at least the items that fill it (the shortest is 50).
        EXPECT_GE(range.tail, 9);
        EXPECT_LT(range.tail, 20);
    }
    // Small steps down and up, long jumps both ways (more than a view), and
    // the ends.
    const float positions[] = {0.999f, 0.998f, 0.995f, 0.99f, 0.95f, 0.5f,  0.49f,  0.4905f,
                               0.47f,  0.0f,   0.001f, 0.3f,  0.7f,  0.71f, 0.705f, 1.0f};
    for (const float p : positions) {
        env_.DoString("scrollTo(" + std::to_string(p) + ")");
        Frame();
        const Range next = Shown();
        CheckStep(range, next, TakeCalls(), "to " + std::to_string(p));
        range = next;
    }
    EXPECT_EQ(range.head, 0);
    // Far down the list instances are reused: far fewer were made than items
    // passed through the view.
    EXPECT_LT(created_.size(), 60u);
    EXPECT_FALSE(pooled_.empty());
    EXPECT_EQ(log_.Count(Orvel::LogType::Error), 0u);
}

TEST_F(CustomScrollLuaTest, RefreshKeepsInstancesThatStayAndTheEventsPrecedeTheRangeChange) {
    env_.DoString("fill()");
    Frame();
    TakeCalls();
    const Range before = Shown();
    // The same data again: every shown instance keeps its item, no create
    // and no disappear; refresh once per item in order.
    env_.DoString("list:RefreshScroll(data, false, false)");
    Frame();
    const Range after = Shown();
    const std::vector<Call> calls = TakeCalls();
    EXPECT_EQ(after.ids, before.ids);
    std::vector<int32_t> refreshed;
    for (const Call& c : calls) {
        EXPECT_EQ(c.kind, "refresh");
        refreshed.push_back(c.index);
    }
    std::vector<int32_t> expected;
    for (int32_t k = after.head; k <= after.tail; ++k) expected.push_back(k);
    EXPECT_EQ(refreshed, expected);
}

// The rest of the script-facing surface, from a script: the count form
// with its defaults, the queries, the item record, the settings and the
// events as engine events.
TEST_F(CustomScrollLuaTest, CountFormDefaultsQueriesAndSettingsFromAScript) {
    env_.DoString(R"(
        local function names(template)
            for i = list.headIndex, list.tailIndex do
                local name = list:GetSceneObjectByIndex(i).name
                assert(name:find(template), i .. ' is ' .. name)
            end
        end
        list:RefreshScroll(30)
        assert(list.headIndex == 0 and list.tailIndex == 11, list.tailIndex)
        names('ItemA')
        list:RefreshScroll(30, true, 1, false)
        assert(list.tailIndex == 7, list.tailIndex)
        names('ItemB')

        local item = list:GetShowingItem(3)
        assert(item.index == 3 and item.rescourceIndex == 1)
        assert(item.sceneObject:GetInstanceID() == list:GetSceneObjectByIndex(3):GetInstanceID())
        assert(list:GetShowingItem(20) == nil and list:GetSceneObjectByIndex(-1) == nil)
        local ids, objects = list:GetSceneObjectsID(), list:GetSceneObjectList()
        assert(#ids == 8 and #objects == 8 and ids[4] == objects[4]:GetInstanceID())
        assert(list:getChildSize(0) == 80 and list:getChildSize(0, item) == 80)
        assert(list:getHiddenLengthByIndex(2) == 160, list:getHiddenLengthByIndex(2))
        assert(list:GetCalcuTotalChildSize() == 2400, list:GetCalcuTotalChildSize())
        assert(list:getHiddenLength() == 0)
        assert(list:GetItemRescourcesIndexByName('ItemB') == 1)
        assert(list:GetItemRescourcesIndexByName('ItemC') == -1)
        assert(list:getItemVBind(0) == nil)

        assert(list.intChildType == Host.CustomScroll.ChildType.Multi)
        assert(list.childType == 2 and list.axis == 1)
        assert(#list.itemRescources == 2 and list.itemRescources[2].name == 'ItemB')
        assert(list.itemRescourceSizes[2].preferred.y == 80)
        assert(not pcall(function() list.childType = 4 end))
        assert(not pcall(function() list.axis = 2 end))
        list.isShowAll = false
        list.layoutMin = 10
        assert(list.layoutMin == 10)

        local info = Host.CustomScroll.ItemInfo(2)
        assert(info.staticCount == 2 and info.index == -1 and info.sceneObject == nil)
        info.index = 5
        info.changedSize = { x = 0, y = 12 }
        assert(info.index == 5 and info.changedSize.y == 12)
        assert(Host.CustomScroll.ItemInfo().staticCount == 0)

        heads = {}
        list.onHeadIndexChange:AddListener(function(i) heads[#heads + 1] = i end)
        assert(list:GetTargetNormalizePos(15, 0) == list:GetTargetNormalizePos(15, 0, 0))
        list:JumpToItem(15, 0, 0, function() jumped = true end)
    )");
    for (int i = 0; i < 3; ++i) Frame();
    env_.DoString(R"(
        assert(jumped, 'the handler ran')
        -- Item 15's top at the view's top edge: the head is 15, or 14 when
        -- the layout counts the item ending there.
        assert(list.headIndex == 15 or list.headIndex == 14, list.headIndex)
        assert(heads[#heads] == list.headIndex, #heads)
        assert(list.verticalNormalizedPosition < 1)
        list.verticalNormalizedPosition = 1
        list.headIndex = 3  -- a plain write
        assert(list.headIndex == 3)
    )");
    EXPECT_EQ(log_.Count(Orvel::LogType::Error), 0u);
}

TEST_F(CustomScrollLuaTest, ScreensMakeTheListByItsTypeName) {
    RegisterScrollComponents();
    Orvel::GameObject* obj = Orvel::GameObject::Create("FromFile");
    Orvel::Component* made = Orvel::ComponentFactory::Create(obj, "CustomScroll");
    EXPECT_NE(dynamic_cast<CustomScroll*>(made), nullptr);
    EXPECT_EQ(Orvel::ComponentFactory::TypeNameOf(made), "CustomScroll");
}

}  // namespace
