/*
 * Checks how a record that lists its members in JsonProperties is filled from a table or JSON text
 * by FromJson and written back by ToJson and ToTable, and how enum values get their texts. The
 * sample records supply the property lists, and the base class template does the conversion.
 * Reading reports trouble through the log, while writing drops members that hold their defaults.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/EngineFixture.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/bridge/EnumDescriptionHelper.h"
#include "sdk/bridge/ZDRJsonParseObject.h"

using namespace Zendri::SDK;
using Zendri::SDK::Core::Property;

namespace {

struct Rect : Core::ZDRJsonParseObject<Rect> {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // The base works from this tuple of names and member pointers, and ToJson writes the members
    // in the order listed here. A member that is not listed is neither read nor written.
    static constexpr auto JsonProperties() {
        return std::tuple{Property("left", &Rect::left), Property("top", &Rect::top),
                          Property("right", &Rect::right), Property("bottom", &Rect::bottom)};
    }
};

enum class Rotation : int32_t { Portrait = 0, Landscape = 1 };

// Has one member of each kind the tests convert: nested record, flag, number, enum, text, list and
// free table. The capitalized names exercise the lowering of first letters in ToJson.
struct Notch : Core::ZDRJsonParseObject<Notch> {
    // An optional keeps an absent rectangle apart from one whose values are all 0; only a present
    // one is written.
    std::optional<Rect> safeInsetRect;
    bool notchScreen = false;
    int32_t statusBarHeight = 0;
    Rotation ScreenRotation = Rotation::Portrait;
    std::string DeviceName;
    std::vector<int64_t> cutouts;
    ParamTable Extra;
    static constexpr auto JsonProperties() {
        return std::tuple{Property("safeInsetRect", &Notch::safeInsetRect),
                          Property("notchScreen", &Notch::notchScreen),
                          Property("statusBarHeight", &Notch::statusBarHeight),
                          Property("ScreenRotation", &Notch::ScreenRotation),
                          Property("DeviceName", &Notch::DeviceName),
                          Property("cutouts", &Notch::cutouts),
                          Property("Extra", &Notch::Extra)};
    }
};

class DataRecords : public EngineTest {};

// Members missing from the table keep their initializers, and the extra member is skipped without
// a log line.
TEST_F(DataRecords, FromAnAnswerTableWithDefaultsElsewhere) {
    const auto notch =
        Notch::FromJson(ParamTable{{"notchScreen", true}, {"statusBarHeight", 44}, {"unknown", 1}});
    ASSERT_TRUE(notch);
    EXPECT_TRUE(notch->notchScreen);
    EXPECT_EQ(notch->statusBarHeight, 44);
    EXPECT_FALSE(notch->safeInsetRect);
    EXPECT_EQ(notch->ScreenRotation, Rotation::Portrait);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(DataRecords, NamesMatchWithoutRegardToCaseAndValuesConvert) {
    // Text values are converted to the member's type: "true" becomes a bool and "3" becomes 3. A
    // plain 1 becomes Landscape.
    const auto notch = Notch::FromJson(ParamValue(
        R"({"NOTCHSCREEN":"true","safeinsetrect":{"Top":80,"left":"3"},"screenRotation":1,)"
        R"("devicename":"中","Cutouts":[1,2],"extra":{"k":null}})"));
    ASSERT_TRUE(notch);
    EXPECT_TRUE(notch->notchScreen);
    ASSERT_TRUE(notch->safeInsetRect);
    EXPECT_EQ(notch->safeInsetRect->top, 80);
    EXPECT_EQ(notch->safeInsetRect->left, 3);
    EXPECT_EQ(notch->ScreenRotation, Rotation::Landscape);
    EXPECT_EQ(notch->DeviceName, "中");
    EXPECT_EQ(notch->cutouts, (std::vector<int64_t>{1, 2}));
    EXPECT_TRUE(notch->Extra.Contains("k"));
}

TEST_F(DataRecords, UnreadableInputLogsAndGivesDefaults) {
    // In order: no JSON, text that is no number, an array in place of the nested record, a bare
    // number, and 99999999999, which is above the int32_t maximum of 2147483647. Each gives a
    // record with defaults and one log line instead of an exception.
    const ParamValue inputs[] = {ParamValue("not json"),
                                 ParamValue(R"({"statusBarHeight":"tall"})"),
                                 ParamValue(R"({"safeInsetRect":[1]})"), ParamValue(int64_t{5}),
                                 ParamValue(R"({"statusBarHeight":99999999999})")};
    for (const ParamValue& input : inputs) {
        const auto before = log.entries().size();
        const auto notch = Notch::FromJson(input);
        ASSERT_TRUE(notch) << BridgeJson::Write(input);
        EXPECT_EQ(notch->statusBarHeight, 0);
        const auto entries = log.entries();
        ASSERT_EQ(entries.size(), before + 1);
        EXPECT_EQ(entries.back().type, Orvel::LogType::Log);
        EXPECT_EQ(entries.back().message.rfind("FromJson error: ", 0), 0u)
            << entries.back().message;
    }
}

// Null, given as a value or as text, yields no record at all, unlike unreadable input, which
// yields a default one.
TEST_F(DataRecords, NothingGivesNothing) {
    EXPECT_FALSE(Notch::FromJson(ParamValue()));
    EXPECT_FALSE(Notch::FromJson(ParamValue("null")));
}

TEST_F(DataRecords, ToJsonIsIndentedCamelCasedAndLeavesDefaultsOut) {
    Notch notch;
    notch.statusBarHeight = 44;
    notch.ScreenRotation = Rotation::Landscape;
    notch.safeInsetRect = Rect{};  // present, though all its values are defaults
    notch.DeviceName = "中";
    notch.Extra.Set("UserID", ParamTable{{"URLValue", 1}});
    EXPECT_EQ(notch.ToJson(),
              "{\n"
              "  \"safeInsetRect\": {},\n"
              "  \"statusBarHeight\": 44,\n"
              "  \"screenRotation\": 1,\n"
              "  \"deviceName\": \"中\",\n"
              "  \"extra\": {\n"
              "    \"userID\": {\n"
              "      \"urlValue\": 1\n"
              "    }\n"
              "  }\n"
              "}");
    EXPECT_EQ(notch.ToString(), notch.ToJson());
    EXPECT_EQ(Notch().ToJson(), "{}");
    const ParamTable table = notch.ToTable();
    EXPECT_EQ(table["statusBarHeight"], ParamValue(int64_t{44}));
    const auto back = Notch::FromJson(ParamValue(table));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->DeviceName, "中");
    EXPECT_TRUE(back->safeInsetRect);
}

// The first letter is lowered, then further capitals until one that is followed by a small letter.
// In URLValue, U, R and L are lowered and V stays because of the a after it; in UserID lowering
// ends at the s, so ID keeps its capitals.
TEST(CamelCase, LeadingCapitalsAreLowered) {
    const std::pair<const char*, const char*> cases[] = {{"Name", "name"},
                                                         {"ID", "id"},
                                                         {"URLValue", "urlValue"},
                                                         {"notchScreen", "notchScreen"},
                                                         {"UserID", "userID"},
                                                         {"A", "a"},
                                                         {"", ""},
                                                         {"IOS Version", "ios Version"}};
    for (const auto& [name, camel] : cases) EXPECT_EQ(Core::CamelCase(name), camel) << name;
}

enum class Language : int32_t { ZhCN = 1, English = 2, Klingon = 3 };

}  // namespace

// An explicit specialization must be declared in a namespace that encloses the template, so the
// unnamed namespace is closed before it.
template <>
struct Zendri::SDK::EnumMembers<Language> {
    // A nullptr description makes the name the text, as for Klingon.
    static constexpr EnumMember<Language> list[] = {{Language::ZhCN, "ZhCN", "zh-CN"},
                                                    {Language::English, "English", "en"},
                                                    {Language::Klingon, "Klingon", nullptr}};
};

namespace {

TEST(EnumDescription, DescriptionOrName) {
    EXPECT_EQ(EnumDescriptionHelper::EnumToDescription(Language::ZhCN), "zh-CN");
    EXPECT_EQ(EnumDescriptionHelper::EnumToDescription(Language::Klingon), "Klingon");
    // The cast is valid because the enum has a fixed underlying type, but 9 is not in the list, so
    // the lookup throws.
    EXPECT_THROW(EnumDescriptionHelper::EnumToDescription(static_cast<Language>(9)),
                 std::invalid_argument);
}

}  // namespace
