/*
 * Drives the chat records from Lua scripts and checks what C++ sees of them, and the reverse. The
 * record tests run a chunk that builds a record in a script global, fetch it through Eval as a
 * shared_ptr and compare its table or JSON form. Script globals last across the Run, Eval and
 * ErrorOf calls of one test, so later steps build on the earlier ones.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "sdk/ScriptBridgeFixture.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/modules/im/IMParsedMessageContent.h"
#include "sdk/modules/im/IMSetting.h"

using namespace Zendri::SDK;
using namespace Zendri::SDK::IM;

namespace {

class ChatRecordScriptTest : public ScriptBridgeTest {
protected:
    // The chunk given to the base binds IM to the long namespace path, so the scripts below can
    // write IM.IMSetting().
    ChatRecordScriptTest() : ScriptBridgeTest("IM = Host.Zendri.SDK.IM") {}
};

TEST_F(ChatRecordScriptTest, EnumerationsCarryTheWireNumbers) {
    EXPECT_EQ(Eval<int>("return IM.ChatType.Single"), 0);
    EXPECT_EQ(Eval<int>("return IM.ChatType.Group"), 1);
    EXPECT_EQ(Eval<int>("return IM.IMShareType.PinnedNotice"), 1012);
    EXPECT_EQ(Eval<int>("return IM.IMShareType.Money"), 2002);
    EXPECT_EQ(Eval<int>("return IM.IMFriendStatus.NotAllow"), -1);
    EXPECT_EQ(Eval<int>("return IM.IMFriendStatus.Requested"), 2);
    EXPECT_EQ(Eval<int>("return IM.GamePageScene.Unknow"), 0);
    EXPECT_EQ(Eval<int>("return IM.GamePageScene.FriendEntry"), 1);
}

TEST_F(ChatRecordScriptTest, SettingFromTheScripts) {
    Run(R"(
        setting = IM.IMSetting()
        setting.BottomHeight = 88.5
        setting.FriendSupport = 3
        setting.SettingsEnabled = true
    )");
    const auto setting = Eval<std::shared_ptr<IMSetting>>("return setting");
    ASSERT_TRUE(setting);
    EXPECT_EQ(BridgeJson::Write(ParamValue(ParamTable(*setting))),
              R"({"bottomHeight":88.5,"friendSupport":3,"settingsEnabled":true})");
    EXPECT_EQ(Eval<int>("return setting.FriendSupport"), 3);
    // 7 is not a defined value, so the read gives 0 and neither the 7 nor the 3 set before.
    EXPECT_EQ(Eval<int>("setting.FriendSupport = 7 return setting.FriendSupport"), 0);
    // Three keys were set above; reading another one raises a script error that names the key
    // instead of giving a default.
    EXPECT_NE(ErrorOf("return setting.GroupChatEnabled").find("\"groupChatEnabled\" is not set"),
              std::string::npos);
    EXPECT_NE(ErrorOf("setting.BlacklistEnabled = 'yes'").find("boolean"), std::string::npos);
}

// Nested records are shared with the scripts: filling them after handing
// them over still reaches the card.
TEST_F(ChatRecordScriptTest, CardBuiltByTheScripts) {
    Run(R"(
        card = IM.IMParsedMessageContent()
        card.DisplayContent = "d"
        card.Status = 1
        card.ClickArgs = { page = "mail", ids = { 4, 5 } }
        local config = IM.IMBottomItemConfig()
        card.BottomItemConfig = config
        local item = IM.IMBottomItem()
        config.BottomItems = { item }
        config.SeparatorImg = "sep"
        item.Title = "open"
        item.ClickArgs = 9
    )");
    const auto card = Eval<std::shared_ptr<IMParsedMessageContent>>("return card");
    ASSERT_TRUE(card);
    // A script table with string keys arrives as a ParamTable, and the sequence { 4, 5 } inside it
    // as a ParamList.
    const ParamTable* args = card->ClickArgs.Get<ParamTable>();
    ASSERT_TRUE(args);
    EXPECT_EQ((*args)["page"], ParamValue("mail"));
    EXPECT_EQ((*args)["ids"], ParamValue(ParamList{4, 5}));
    ParamTable written = card->ToTable();
    // clickArgs was checked above, so it is taken out of this copy before the comparison; the card
    // itself keeps it.
    written.Remove("clickArgs");
    EXPECT_EQ(written,
              (ParamTable{{"displayContent", "d"},
                          {"status", 1},
                          {"bottomItemConfig",
                           ParamTable{{"separatorImg", "sep"},
                                      {"bottomItems", ParamList{ParamTable{{"title", "open"},
                                                                           {"clickArgs", 9}}}}}}}))
        << card->ToJson();
    EXPECT_EQ(Eval<std::string>("return card.ClickArgs.page"), "mail");
    // Script lists count from 1, so this is the item at index 0 in C++.
    EXPECT_EQ(Eval<int>("return card.BottomItemConfig.BottomItems[1].ClickArgs"), 9);
    EXPECT_EQ(Eval<int>("return card.Status"), 1);

    // Assigning nil clears a member, and the pointer fetched earlier sees the change because both
    // sides hold one object.
    Run("card.BottomItemConfig = nil card.ClickArgs = nil");
    EXPECT_EQ(card->ToTable(), (ParamTable{{"displayContent", "d"}, {"status", 1}}));
    // A function has no JSON form, and a record of another type does not fit the member. Both
    // assignments fail, the second with the expected type in its message.
    EXPECT_NE(ErrorOf("card.ClickArgs = print").find("JSON"), std::string::npos);
    EXPECT_NE(ErrorOf("card.BottomItemConfig = IM.IMSetting()").find("IMBottomItemConfig"),
              std::string::npos);
}

}  // namespace
