/*
 * Puts a native scroll list into a Lua environment and checks the bindings from both sides:
 * scripts write and C++ reads the result, or C++ changes the state and a script reads it. Errors
 * are checked by the text of the message. The fixture's list, header and bar are live engine
 * objects, so a script acts on the same objects the assertions read.
 */
#include "ui/scroll/ScrollBindings.h"

#include <gtest/gtest.h>

#include <string>

#include "core/EngineObjectBinding.h"
#include "core/EventBinding.h"
#include "core/ScriptBindings.h"
#include "core/vBindBehaviour.h"
#include "engine/ui/ScrollFixture.h"
#include "engine/ui/Scrollbar.h"
#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"
#include "ui/scroll/CustomScrollRect.h"
#include "ui/scroll/ScrollHeader.h"

namespace {

using LuaTest::ErrorOf;
using LuaTest::Eval;
using Orvel::Vector2;

// The list of the scroll fixture in a script environment as `list`, with a
// header as `list.header` and a vertical bar.
class ScrollBindingsTest : public ScrollFixture<CustomScrollRect> {
protected:
    void SetUp() override {
        ScrollFixture::SetUp();
        // The bindings go in before any script runs, as the scripts below rely on the Host tables
        // and on the event methods.
        RegisterEngineObjectBindings(env);
        RegisterEventBindings(env);
        RegisterScrollBindings(env);
        auto* rect = Orvel::GameObject::Create("Header")->AddComponent<Orvel::RectTransform>();
        rect->SetParent(view, false);
        header = rect->gameObject()->AddComponent<ScrollHeader>();
        scroll->SetHeader(header);
        bar = Orvel::GameObject::Create("Bar")->AddComponent<Orvel::Scrollbar>();
        scroll->SetVerticalScrollbar(bar);
        env.SetGlobal("list", scroll);
    }
    void TearDown() override {
        // The header can hold a script function and lives on until the base TearDown, so its
        // reference is dropped while the environment still exists.
        header->luaFunction = {};
        env.Dispose();
        ScrollFixture::TearDown();
    }

    Lua::Env env;
    ScrollHeader* header = nullptr;
    Orvel::Scrollbar* bar = nullptr;
};

TEST_F(ScrollBindingsTest, FieldsAndPropertiesReadAndWrite) {
    env.DoString(R"(
        list.isPullRefresh = true
        list.m_forbidDrag = true
        list._footerLockedSize = 7.5
        list:LockHeader(100)
        list.movementType = Host.CustomScrollRect.MovementType.Clamped
        list.verticalScrollbarVisibility = Host.Orvel.ScrollRect.ScrollbarVisibility.AutoHide
        list.elasticity = 0.25
        list.m_ContentStartPosition = {x = 3, y = 4}
    )");
    // The numbers written by the script, 7.5 and 0.25 among them, are exact in binary, so plain
    // equality holds after the trip from a Lua number to a float.
    EXPECT_TRUE(scroll->isPullRefresh);
    EXPECT_TRUE(scroll->m_forbidDrag);
    EXPECT_EQ(scroll->_footerLockedSize, 7.5f);
    EXPECT_EQ(scroll->_headerLockedSize, 100);
    EXPECT_EQ(scroll->movementType(), Orvel::ScrollRect::MovementType::Clamped);
    EXPECT_EQ(scroll->verticalScrollbarVisibility(),
              Orvel::ScrollRect::ScrollbarVisibility::AutoHide);
    EXPECT_EQ(scroll->elasticity(), 0.25f);
    EXPECT_EQ(scroll->contentStartPosition(), (Vector2{3, 4}));
    EXPECT_TRUE(Eval<bool>(env, "return list.vertical == true and list.horizontal == false"));
    EXPECT_EQ(Eval<int32_t>(env, "return list.layoutPriority"), -1);
    EXPECT_EQ(Eval<float>(env, "return list.preferredHeight"), -1);
    // Two separate reads of one object must compare equal in Lua, or scripts could not test
    // objects for identity.
    EXPECT_TRUE(
        Eval<bool>(env, "return list.content == list.content and list.content.name == 'Content'"));
    EXPECT_TRUE(Eval<bool>(env, "return list.verticalScrollbar.size >= 0"));
    EXPECT_TRUE(
        Eval<bool>(env, "return list.header.offset.y == 0 and not list.header:ReadyToRefresh()"));
    // A missing component reads as nil. The property finds the one added afterwards, so the
    // earlier nil is not remembered.
    EXPECT_TRUE(Eval<bool>(env, "return list.header.itemVBind == nil"));
    auto* bind = header->gameObject()->AddComponent<vBindBehaviour>();
    EXPECT_EQ(header->itemVBind(), bind);
    EXPECT_TRUE(Eval<bool>(env, "return list.header.itemVBind.gameObject.name == 'Header'"));
}

TEST_F(ScrollBindingsTest, BadValuesAreScriptErrors) {
    EXPECT_NE(ErrorOf(env, "list.movementType = 3").find("movementType"), std::string::npos);
    EXPECT_NE(ErrorOf(env, "list.horizontalScrollbarVisibility = -1").find("0..2"),
              std::string::npos);
    // An object made without a RectTransform has a plain transform, which gives the script a value
    // of the wrong type for content.
    env.SetGlobal("plain", Orvel::GameObject::Create("Plain")->transform());
    EXPECT_NE(ErrorOf(env, "list.content = plain").find("RectTransform"), std::string::npos);
    EXPECT_NE(ErrorOf(env, "list:SetContentAnchoredPosition({x = 0, y = 0/0})").find("finite"),
              std::string::npos);
    // The failed writes must leave the old values in place. Unlike a wrong type, nil is accepted
    // for content and clears it.
    EXPECT_EQ(scroll->movementType(), Orvel::ScrollRect::MovementType::Elastic);
    EXPECT_EQ(scroll->content(), content);
    env.DoString("list.content = nil");
    EXPECT_EQ(scroll->content(), nullptr);
}

TEST_F(ScrollBindingsTest, ScriptsDragAndHearTheEvents) {
    Frame();
    env.DoString(R"(
        values, released, statuses = 0, nil, {}
        list.onValueChanged:AddListener(function(v) values = values + 1 end)
        list.onPullDownRelease:AddListener(function(o) released = o.y end)
        list.header:InitRefreshFunc(function(s) statuses[#statuses + 1] = s end)
    )");
    // The pull of 60 exceeds the content's edge, so the release reports the damped distance for a
    // view of 100, as a positive y although the pointer moved to -60.
    Drag({0, 0}, {0, -60});
    Frame();
    EndDrag();
    EXPECT_EQ(Eval<int32_t>(env, "return values"), 1);
    EXPECT_NEAR(Eval<float>(env, "return released"), ScrollMath::Rubber(60, 100), 1e-3f);
    // Three calls give two reports, 4 and 2; the third, which repeats status 2 with the flag set,
    // adds none.
    env.DoString(
        "list.header:SetStatu(4, false) list.header:SetStatu(2, false) list.header:SetStatu(2, "
        "true)");
    EXPECT_EQ(Eval<std::string>(env, "return table.concat(statuses, ',')"), "4,2");
    // With the function taken away a status change must neither fail nor reach the old function,
    // so the record stays the same.
    env.DoString("list.header:InitRefreshFunc(nil) list.header:SetStatu(3, false)");
    EXPECT_EQ(Eval<std::string>(env, "return table.concat(statuses, ',')"), "4,2");
}

TEST_F(ScrollBindingsTest, ScriptsPositionTheContent) {
    Frame();
    // Position 1 is the top and 0 the bottom. Half way is y = 100, so the scroll range is 200, and
    // y = 20 reads back as 1 - 20 / 200 = 0.9.
    env.DoString("list.verticalNormalizedPosition = 0.5");
    EXPECT_NEAR(y(), 100, 1e-3f);
    env.DoString("list:SetContentAnchoredPosition({x = 0, y = 20}) list:StopMovement()");
    EXPECT_EQ(y(), 20);
    EXPECT_NEAR(Eval<float>(env, "return list.normalizedPosition.y"), 0.9f, 1e-5f);
    // Moving by -30 from y = 20 would put the content at -10, which is 10 past the top edge; the
    // offset is what brings it back.
    EXPECT_NEAR(Eval<float>(env, "return list:CalculateOffset({x = 0, y = -30}).y"), 10, 1e-3f);
}

}  // namespace
