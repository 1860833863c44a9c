/*
 * Checks how the chat records turn into tables and JSON text and back, and which input they
 * refuse. FromJson gives a record even for bad input: a failed read shows as default fields plus
 * one log entry, which the fixture counts. IMSetting works as a table of keys whose getters throw
 * on an absent or wrongly typed value, except FriendSupport, which falls back to Unknown.
 * IMMessage takes Base64 text in its setters, which throw and leave the field alone when the text
 * does not decode.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/EngineFixture.h"
#include "native/Base64.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/modules/im/GameAssistantInfo.h"
#include "sdk/modules/im/IMConversationInfo.h"
#include "sdk/modules/im/IMGroupInfo.h"
#include "sdk/modules/im/IMMessage.h"
#include "sdk/modules/im/IMParsedMessageContent.h"
#include "sdk/modules/im/IMSetting.h"

using namespace Zendri::SDK;
using namespace Zendri::SDK::IM;

namespace {

class ChatRecords : public EngineTest {
protected:
    // rfind with position 0 can match only at the start of a message, so entries that merely
    // contain the prefix further on are not counted.
    int FromJsonErrors() const {
        int count = 0;
        for (const auto& entry : log.entries())
            if (entry.message.rfind("FromJson error: ", 0) == 0) ++count;
        return count;
    }
};

// --- rich cards ---

TEST_F(ChatRecords, CardWithOnlyItsTextWritesThatOneMember) {
    IMParsedMessageContent card;
    card.DisplayContent = "hello";
    // Members left at their defaults are not written, status included, so the table holds a single
    // key.
    EXPECT_EQ(card.ToTable(), (ParamTable{{"displayContent", "hello"}}));
    // Reading the JSON back before comparing makes the check rest on its content and not on the
    // exact text.
    EXPECT_EQ(BridgeJson::Read(card.ToJson()), ParamValue(ParamTable{{"displayContent", "hello"}}));

    // Invalid is 1 on the wire and differs from the default state, so status now appears, as a
    // number.
    card.Status = IMRichShareState::Invalid;
    EXPECT_EQ(card.ToTable(), (ParamTable{{"displayContent", "hello"}, {"status", 1}}));
}

TEST_F(ChatRecords, FullCardKeepsEveryMemberUnderItsLowerCaseName) {
    IMParsedMessageContent card;
    card.BizTitle = "t";
    card.BizTitleIcon = "ti";
    card.MainTitle = "m";
    card.ForeImg = "f";
    card.BackImg = "b";
    card.BodyBg = "bb";
    card.BizTitleBg = "tb";
    card.ButtonBg = "btn";
    card.DisplayContent = "d";
    card.ButtonText = "go";
    // ClickArgs can hold JSON values of different kinds: a table here, a text in the bottom item
    // below and a list in the next test.
    card.ClickArgs = ParamTable{{"id", 5}};
    auto item = std::make_shared<IMBottomItem>();
    item->Icon = "i";
    item->Title = "ti";
    item->ClickArgs = "open";
    card.BottomItemConfig = std::make_shared<IMBottomItemConfig>();
    card.BottomItemConfig->SeparatorImg = "sep";
    // The null entry is written as a JSON null in its place, so the positions of the items do not
    // shift on the round trip.
    card.BottomItemConfig->BottomItems = {item, nullptr};

    const ParamTable expected{
        {"bizTitle", "t"},
        {"bizTitleIcon", "ti"},
        {"mainTitle", "m"},
        {"foreImg", "f"},
        {"backImg", "b"},
        {"bodyBg", "bb"},
        {"bizTitleBg", "tb"},
        {"buttonBg", "btn"},
        {"displayContent", "d"},
        {"buttonText", "go"},
        {"clickArgs", ParamTable{{"id", 5}}},
        {"bottomItemConfig",
         ParamTable{{"separatorImg", "sep"},
                    {"bottomItems",
                     ParamList{ParamTable{{"icon", "i"}, {"title", "ti"}, {"clickArgs", "open"}},
                               ParamValue()}}}}};
    EXPECT_EQ(card.ToTable(), expected);

    // Comparing the table of the card that was read back covers all the keys at once. The checks
    // after it make sure that the null came back as a null pointer and not as an empty item.
    const auto read = IMParsedMessageContent::FromJson(card.ToJson());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ToTable(), expected);
    ASSERT_TRUE(read->BottomItemConfig);
    ASSERT_EQ(read->BottomItemConfig->BottomItems.size(), 2u);
    EXPECT_EQ(read->BottomItemConfig->BottomItems[0]->Title, "ti");
    EXPECT_FALSE(read->BottomItemConfig->BottomItems[1]);
}

TEST_F(ChatRecords, CardFromTheScriptsParserText) {
    // A key may also start with a capital, as "DisplayContent" does, and the unknown key "extra"
    // is skipped without an error in the log.
    const auto card = IMParsedMessageContent::FromJson(
        std::string(R"({"DisplayContent":"中文","status":1,"clickArgs":[1,"a"],"extra":0})"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->DisplayContent, "中文");
    EXPECT_EQ(card->Status, IMRichShareState::Invalid);
    EXPECT_EQ(card->ClickArgs, ParamValue(ParamList{1, "a"}));
    EXPECT_FALSE(card->BottomItemConfig);
    EXPECT_EQ(FromJsonErrors(), 0);

    // Text cut off after the colon cannot be parsed. The result is still not null: it has default
    // fields, and one error is logged.
    const auto broken = IMParsedMessageContent::FromJson(std::string("{\"displayContent\":"));
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->DisplayContent.empty());
    EXPECT_EQ(FromJsonErrors(), 1);
}

// The chat module sends a card as "showContent" (its JSON as a text), the
// message id as decimal text and the types as numbers; through the bridge's
// writer and reader the card comes back whole, text outside ASCII included.
TEST_F(ChatRecords, CardAndTypesInRequestTables) {
    IMParsedMessageContent card;
    card.DisplayContent = "héllo \"x\"";
    card.Status = IMRichShareState::Invalid;
    // The smallest int32_t is written as a subtraction because 2147483648 by itself does not fit
    // in a 32-bit int. With its sign it also gives the longest decimal text such an id can have,
    // eleven characters.
    const int32_t messageId = -2147483647 - 1;
    const ParamTable request{{"messageId", std::to_string(messageId)},
                             {"showContent", card.ToJson()},
                             {"status", static_cast<int32_t>(card.Status)},
                             {"type", static_cast<int32_t>(ChatType::Group)}};
    // showContent is JSON text inside JSON, so its quotes are escaped a second time here. If the
    // writer or the reader lost one level, the card could not be parsed below.
    const std::string wire = BridgeJson::Write(ParamValue(request));
    EXPECT_NE(wire.find(R"("messageId":"-2147483648")"), std::string::npos) << wire;
    // The closing brace in the pattern pins both fields as bare numbers at the end of the object,
    // in the order in which they were listed.
    EXPECT_NE(wire.find(R"("status":1,"type":1})"), std::string::npos) << wire;

    const ParamValue back = BridgeJson::Read(wire);
    const ParamTable* table = back.Get<ParamTable>();
    ASSERT_TRUE(table);
    // The value passed here is a text, which FromJson parses as JSON; the conversation tests below
    // mostly pass tables.
    const auto read = IMParsedMessageContent::FromJson((*table)["showContent"]);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->DisplayContent, card.DisplayContent);
    EXPECT_EQ(read->Status, IMRichShareState::Invalid);
}

// --- conversations ---

TEST_F(ChatRecords, ConversationFromItsFixedKeys) {
    const auto info = IMConversationInfo::FromJson(
        ParamTable{{"targetId", "42"}, {"conversationType", 1}, {"bizType", "7"}});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->TargetId, "42");
    EXPECT_EQ(info->ConversationType, ChatType::Group);
    EXPECT_EQ(info->BizType, "7");

    // The capitalised key is accepted too, and a record without conversationType gets Single.
    const auto other = IMConversationInfo::FromJson(ParamTable{{"TargetId", "42"}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->TargetId, "42");
    EXPECT_EQ(other->ConversationType, ChatType::Single);

    IMConversationInfo written;
    written.TargetId = "9";
    written.ConversationType = ChatType::Group;
    written.BizType = "b";
    EXPECT_EQ(written.ToTable(),
              (ParamTable{{"targetId", "9"}, {"conversationType", 1}, {"bizType", "b"}}));
}

TEST_F(ChatRecords, ConversationTypeAsNumberOrName) {
    struct Case {
        ParamValue type;
        ChatType expected;
    };
    // A type may come as an integer, a whole double, a name in another case, digits in a text or a
    // name with spaces around it. A null gives Single, and none of these logs an error.
    const Case cases[] = {
        {0, ChatType::Single},      {1, ChatType::Group},         {1.0, ChatType::Group},
        {"Group", ChatType::Group}, {"group", ChatType::Group},   {"SINGLE", ChatType::Single},
        {"1", ChatType::Group},     {" Group ", ChatType::Group}, {ParamValue(), ChatType::Single}};
    for (const Case& c : cases) {
        const auto info = IMConversationInfo::FromJson(
            ParamTable{{"targetId", "t"}, {"conversationType", c.type}});
        ASSERT_TRUE(info);
        EXPECT_EQ(info->ConversationType, c.expected) << BridgeJson::Write(c.type);
        EXPECT_EQ(info->TargetId, "t");
    }
    EXPECT_EQ(FromJsonErrors(), 0);

    const auto text = IMConversationInfo::FromJson(
        std::string(R"({"targetId":"42","conversationType":"Group"})"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->ConversationType, ChatType::Group);
}

TEST_F(ChatRecords, ConversationTypeThatNamesNothingFailsTheRecord) {
    // An unknown name, a bool, a list and a number past the int32_t range all fail. The int64_t{1}
    // is needed because shifting a 32-bit int by 40 is undefined.
    for (const ParamValue& type : {ParamValue("abc"), ParamValue(true), ParamValue(ParamList{}),
                                   ParamValue(int64_t{1} << 40)}) {
        // The log keeps the entries of earlier rounds, so each round compares against its own
        // starting count.
        const int before = FromJsonErrors();
        const auto info = IMConversationInfo::FromJson(
            ParamTable{{"targetId", "42"}, {"conversationType", type}});
        // targetId was valid and is dropped all the same: a bad type does not leave a half-filled
        // record.
        ASSERT_TRUE(info);
        EXPECT_TRUE(info->TargetId.empty()) << "a failed read gives a record of defaults";
        EXPECT_EQ(FromJsonErrors(), before + 1) << BridgeJson::Write(type);
    }
}

TEST_F(ChatRecords, ConversationsEqualByTargetAndTypeWithAMatchingHash) {
    const auto make = [](std::string target, ChatType type, std::string biz) {
        IMConversationInfo info;
        info.TargetId = std::move(target);
        info.ConversationType = type;
        info.BizType = std::move(biz);
        return info;
    };
    // a and b differ in BizType alone, the field that equality and the hash leave out.
    const IMConversationInfo a = make("42", ChatType::Single, "1");
    const IMConversationInfo b = make("42", ChatType::Single, "2");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    // Equal records must hash alike, or an unordered_set could keep both of them.
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    EXPECT_EQ(std::hash<IMConversationInfo>{}(a), std::hash<IMConversationInfo>{}(b));

    // Each of these differs from a in exactly one compared field. The "42 " shows that a trailing
    // space counts.
    for (const IMConversationInfo& other :
         {make("42", ChatType::Group, "1"), make("43", ChatType::Single, "1"),
          make("42 ", ChatType::Single, "1"), make("", ChatType::Single, "1")}) {
        EXPECT_FALSE(a == other) << other.TargetId;
        EXPECT_TRUE(a != other) << other.TargetId;
    }

    // a and b collapse into one element and the Group record stays apart, which leaves 2 of the 3.
    const std::unordered_set<IMConversationInfo> set{a, b, make("42", ChatType::Group, "")};
    EXPECT_EQ(set.size(), 2u);

    // An empty optional equals another empty one but not a filled one. The last check compares a
    // filled optional directly with b, whose other BizType again makes no difference.
    const std::optional<IMConversationInfo> none, alsoNone, some = a;
    EXPECT_TRUE(none == alsoNone);
    EXPECT_FALSE(none == some);
    EXPECT_FALSE(some == none);
    EXPECT_TRUE(some == b);
}

// --- empty records ---

TEST_F(ChatRecords, EmptyRecordsReadFromAnythingAndWriteEmptyObjects) {
    EXPECT_TRUE(GameAssistantInfo{}.ToTable().empty());
    EXPECT_EQ(BridgeJson::Read(GameAssistantInfo{}.ToJson()), ParamValue(ParamTable{}));
    // An empty record still takes its place in a list as {} and is not dropped.
    const ParamList infos{ParamValue(GameAssistantInfo{}.ToTable())};
    EXPECT_EQ(BridgeJson::Write(ParamValue(ParamTable{{"gameAssistantInfos", infos}})),
              R"({"gameAssistantInfos":[{}]})");

    // Only the pointer is checked: a table with a key, JSON text, a number and text that is not
    // JSON all give a record.
    for (const ParamValue& value : {ParamValue(ParamTable{{"name", "g"}}), ParamValue("{\"a\":1}"),
                                    ParamValue(5), ParamValue("not json")})
        EXPECT_TRUE(IMGroupInfo::FromJson(value)) << BridgeJson::Write(value);
}

// --- configuration ---

TEST_F(ChatRecords, FriendSupportReadsOnlyDefinedIntegers) {
    struct Case {
        // nullopt makes the loop leave the key out of the setting altogether.
        std::optional<ParamValue> stored;
        FriendSupportType expected;
    };
    // The text "2" and the double 2.0 are refused although they look like Enabled. 1 << 33 | 2
    // groups as (1 << 33) | 2, whose low 32 bits are 2, so a reader that cut it down to int32_t
    // would give Enabled instead of Unknown.
    const Case cases[] = {
        {std::nullopt, FriendSupportType::Unknown},
        {ParamValue(7), FriendSupportType::Unknown},
        {ParamValue("2"), FriendSupportType::Unknown},
        {ParamValue(2.0), FriendSupportType::Unknown},
        {ParamValue(true), FriendSupportType::Unknown},
        {ParamValue(-1), FriendSupportType::Unknown},
        {ParamValue(int64_t{1} << 33 | 2), FriendSupportType::Unknown},
        {ParamValue(0), FriendSupportType::Unknown},
        {ParamValue(1), FriendSupportType::Disabled},
        {ParamValue(2), FriendSupportType::Enabled},
        {ParamValue(3), FriendSupportType::CustomEntry},
    };
    for (const Case& c : cases) {
        IMSetting setting;
        if (c.stored) setting.Set(IMSetting::kFriendSupport, *c.stored);
        EXPECT_EQ(setting.FriendSupport(), c.expected)
            << (c.stored ? BridgeJson::Write(*c.stored) : "absent");
    }
    IMSetting setting;
    // The cast brings a number outside the enumeration through the typed setter. The getter
    // answers Unknown, and a later valid value takes its place.
    setting.SetFriendSupport(static_cast<FriendSupportType>(7));
    EXPECT_EQ(setting.FriendSupport(), FriendSupportType::Unknown);
    setting.SetFriendSupport(FriendSupportType::CustomEntry);
    EXPECT_EQ(setting.FriendSupport(), FriendSupportType::CustomEntry);
}

TEST_F(ChatRecords, SettingSendsOnlyTheKeysThatWereSet) {
    IMSetting setting;
    EXPECT_EQ(BridgeJson::Write(ParamValue(ParamTable(setting))), "{}");
    // 120.5 has an exact float form, so the JSON below shows it without stray digits.
    setting.SetBottomHeight(120.5f);
    setting.SetGroupChatEnabled(false);
    setting.SetFriendSupport(FriendSupportType::Enabled);
    // Setting a key again replaces its value but keeps its place: groupChatEnabled stays between
    // bottomHeight and friendSupport, now with true.
    setting.SetGroupChatEnabled(true);
    EXPECT_EQ(BridgeJson::Write(ParamValue(ParamTable(setting))),
              R"({"bottomHeight":120.5,"groupChatEnabled":true,"friendSupport":2})");
    EXPECT_FLOAT_EQ(setting.BottomHeight(), 120.5f);
    EXPECT_TRUE(setting.GroupChatEnabled());
}

TEST_F(ChatRecords, SettingGettersNeedTheirKeySetWithTheirType) {
    IMSetting setting;
    // These getters have no fallback, so a caller can tell a key that was not set from one that
    // holds false or 0.
    EXPECT_THROW(setting.SupportPreviewPrivate(), std::invalid_argument);
    EXPECT_THROW(setting.BottomHeight(), std::invalid_argument);
    // Set takes both values without complaint, and the type matters at the read: the text "true"
    // is not a bool, and the integer 12 is not accepted as the float height.
    setting.Set(IMSetting::kBlacklistEnabled, "true");
    setting.Set(IMSetting::kBottomHeight, 12);
    EXPECT_THROW(setting.BlacklistEnabled(), std::invalid_argument);
    EXPECT_THROW(setting.BottomHeight(), std::invalid_argument);

    // The typed setter replaces the text stored under blacklistEnabled, so its getter works again.
    // groupChatEnabled is not set in this test and still throws at the end.
    setting.SetSupportPreviewPrivate(true);
    setting.SetBlacklistEnabled(false);
    setting.SetFriendAndGroupEnabled(true);
    setting.SetSettingsEnabled(true);
    EXPECT_TRUE(setting.SupportPreviewPrivate());
    EXPECT_FALSE(setting.BlacklistEnabled());
    EXPECT_TRUE(setting.FriendAndGroupEnabled());
    EXPECT_TRUE(setting.SettingsEnabled());
    EXPECT_THROW(setting.GroupChatEnabled(), std::invalid_argument);
}

// --- messages ---

TEST_F(ChatRecords, MessageTextsAreDecodedFromBase64) {
    IMMessage message;
    // The setters take the encoded form and the getters give the decoded bytes, so "aGk=" reads
    // back as "hi".
    message.SetContent(Native::Base64Encode("你好 🙂"));
    message.SetOriginContent("aGk=");
    message.SetName("");
    EXPECT_EQ(message.Content(), "你好 🙂");
    EXPECT_EQ(message.OriginContent(), "hi");
    EXPECT_TRUE(message.Name().empty());

    // Three characters carry 18 bits, enough for the two bytes of "hi" with two bits to spare.
    message.SetName("aGk");  // padding may be left out
    EXPECT_EQ(message.Name(), "hi");
    message.SetName("");
    EXPECT_TRUE(message.Name().empty()) << "an empty text is stored as it is";

    // Bytes that are not UTF-8 are kept as they came.
    message.SetContent(Native::Base64Encode(std::string("a\xff\xfe\0b", 5)));
    // The length 5 is passed because the NUL in the middle would end a plain C string after three
    // bytes.
    EXPECT_EQ(message.Content(), std::string("a\xff\xfe\0b", 5));
}

TEST_F(ChatRecords, TextThatIsNotBase64FailsAndKeepsTheField) {
    // Refused are characters outside the alphabet, data after padding, too much padding,
    // whitespace, and a lone "a", whose 6 bits cannot fill a byte.
    for (const char* text :
         {"@@@@", "aGk=aGk=", "aGk===", "a", "aGk=\n", "aG k", "aGk==", "\xc3\xa9"}) {
        IMMessage message;
        // "b2xk" decodes to "old". A failed setter has to leave that in place, so a field may
        // change only once its new text has decoded.
        message.SetContent("b2xk");
        message.SetName("b2xk");
        message.SetOriginContent("b2xk");
        EXPECT_THROW(message.SetContent(text), std::invalid_argument) << text;
        EXPECT_THROW(message.SetName(text), std::invalid_argument) << text;
        EXPECT_THROW(message.SetOriginContent(text), std::invalid_argument) << text;
        EXPECT_EQ(message.Content(), "old");
        EXPECT_EQ(message.Name(), "old");
        EXPECT_EQ(message.OriginContent(), "old");
    }
}

TEST_F(ChatRecords, MessageDefaults) {
    // A new message counts as a Single chat, so code that fills one for a group has to set
    // ChatUIType itself.
    const IMMessage message;
    EXPECT_EQ(message.ChatUIType, ChatType::Single);
    EXPECT_EQ(message.Timestamp, 0);
    EXPECT_EQ(message.MessageUid, 0);
    EXPECT_TRUE(message.TargetId.empty() && message.BizType.empty() && message.Content().empty());
}

}  // namespace
