/*
 * Registers the chat enums and the record classes that scripts fill in and pass to the chat
 * module. IMSetting is reached through getters and setters, while the other records mostly expose
 * their fields directly. ClickArgs can hold any value with a JSON form, so it travels in a small
 * wrapper type with its own Lua stack conversion. Members that a script may clear take an optional
 * and turn a missing value into an empty one.
 */
#include "sdk/modules/im/ChatRecordBindings.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "native/LuaClass.h"
#include "sdk/core/ParamTableStack.h"
#include "sdk/modules/im/IMBottomItem.h"
#include "sdk/modules/im/IMBottomItemConfig.h"
#include "sdk/modules/im/IMParsedMessageContent.h"
#include "sdk/modules/im/IMSetting.h"
#include "sdk/modules/im/IMTypes.h"

namespace {

// What a card hands back on a tap: any script value with a JSON form.
struct ScriptJsonValue {
    // A type of its own gives ClickArgs its own stack conversion and leaves the handling of a
    // plain ParamValue alone.
    Zendri::SDK::ParamValue value;
};

}  // namespace

// Must be declared before the bindings below use the type, and a specialization can't be placed
// inside the unnamed namespace, which is why that namespace is closed and opened again around it.
template <>
struct Lua::Stack<ScriptJsonValue> {
    static void Push(lua_State* L, const ScriptJsonValue& v) {
        Zendri::SDK::detail::PushParamValue(L, v.value);
    }
    static Fail Get(lua_State* L, int index, ScriptJsonValue& out) {
        // Match lets through values of any Lua type, so one without a JSON form is turned down
        // only here, through the returned Fail.
        return Zendri::SDK::detail::ReadParamValue(L, index, out.value);
    }
    // lua_isnone is true only where no argument was passed. An explicit nil is a value and
    // matches, so ClickArgs = nil reaches Get.
    static int Match(lua_State* L, int index) { return lua_isnone(L, index) ? 0 : 1; }
    static const char* Name(lua_State*) { return "value with a JSON form"; }
};

namespace {

using namespace Zendri::SDK::IM;
using Items = std::vector<std::shared_ptr<IMBottomItem>>;

// The strings are the names scripts use and must stay as spelled, "Unknow" included.
void BindEnums(Lua::Env& env) {
    Lua::Enum(env, "Zendri.SDK.IM.ChatType")
        .value("Single", ChatType::Single)
        .value("Group", ChatType::Group);
    using S = IMShareType;
    Lua::Enum(env, "Zendri.SDK.IM.IMShareType")
        .value("RichText", S::RichText)
        .value("CustomNotificationContent", S::CustomNotificationContent)
        .value("RichShare", S::RichShare)
        .value("PinnedNotice", S::PinnedNotice)
        .value("Request", S::Request)
        .value("Result", S::Result)
        .value("Money", S::Money);
    using F = IMFriendStatus;
    Lua::Enum(env, "Zendri.SDK.IM.IMFriendStatus")
        .value("NotAllow", F::NotAllow)
        .value("Friend", F::Friend)
        .value("NotYet", F::NotYet)
        .value("Requested", F::Requested);
    Lua::Enum(env, "Zendri.SDK.IM.GamePageScene")
        .value("Unknow", GamePageScene::Unknow)
        .value("FriendEntry", GamePageScene::FriendEntry);
}

void BindSetting(Lua::Env& env) {
    using S = IMSetting;
    // Each property has a setter of its own, so a script's assignment runs the setter instead of
    // writing a field.
    Lua::Class<S>(env, "Zendri.SDK.IM.IMSetting")
        .ctor<>()
        .property("SupportPreviewPrivate", &S::SupportPreviewPrivate, &S::SetSupportPreviewPrivate)
        .property("BottomHeight", &S::BottomHeight, &S::SetBottomHeight)
        .property("BlacklistEnabled", &S::BlacklistEnabled, &S::SetBlacklistEnabled)
        .property("FriendAndGroupEnabled", &S::FriendAndGroupEnabled, &S::SetFriendAndGroupEnabled)
        .property("FriendSupport", &S::FriendSupport, &S::SetFriendSupport)
        .property("GroupChatEnabled", &S::GroupChatEnabled, &S::SetGroupChatEnabled)
        .property("SettingsEnabled", &S::SettingsEnabled, &S::SetSettingsEnabled);
}

// Builds the getter and setter for a record type R with a ClickArgs member, so the bottom item and
// the parsed content share one conversion. The getter copies the value into the wrapper; the
// setter moves it out.
template <class R>
auto ClickArgsOf() {
    return std::pair{[](const R& r) { return ScriptJsonValue{r.ClickArgs}; },
                     [](R& r, ScriptJsonValue v) { r.ClickArgs = std::move(v.value); }};
}

void BindBottomRow(Lua::Env& env) {
    using I = IMBottomItem;
    const auto [getArgs, setArgs] = ClickArgsOf<I>();
    Lua::Class<I>(env, "Zendri.SDK.IM.IMBottomItem")
        .ctor<>()
        .property("Icon", &I::Icon)
        .property("Title", &I::Title)
        .property("ClickArgs", getArgs, setArgs);
    using C = IMBottomItemConfig;
    // Reading BottomItems copies the vector but not the items, which are shared pointers. Adding
    // to the copy leaves the config unchanged until the list is assigned back.
    Lua::Class<C>(env, "Zendri.SDK.IM.IMBottomItemConfig")
        .ctor<>()
        .property("SeparatorImg", &C::SeparatorImg)
        .property(
            "BottomItems", [](const C& c) { return c.BottomItems; },
            [](C& c, std::optional<Items> items) {
                // Assigning nothing clears the row to an empty list.
                c.BottomItems = items ? std::move(*items) : Items{};
            });
}

void BindParsedContent(Lua::Env& env) {
    using P = IMParsedMessageContent;
    const auto [getArgs, setArgs] = ClickArgsOf<P>();
    Lua::Class<P>(env, "Zendri.SDK.IM.IMParsedMessageContent")
        .ctor<>()
        .property("BizTitle", &P::BizTitle)
        .property("BizTitleIcon", &P::BizTitleIcon)
        .property("MainTitle", &P::MainTitle)
        .property("ForeImg", &P::ForeImg)
        .property("BackImg", &P::BackImg)
        .property("BodyBg", &P::BodyBg)
        .property("BizTitleBg", &P::BizTitleBg)
        .property("ButtonBg", &P::ButtonBg)
        .property("DisplayContent", &P::DisplayContent)
        .property("ButtonText", &P::ButtonText)
        .property("ClickArgs", getArgs, setArgs)
        .property("Status", &P::Status)
        .property(
            "BottomItemConfig",
            [](const P& p) {
                // Wrapped in an optional so that reading and assigning use the same type.
                return std::optional<std::shared_ptr<IMBottomItemConfig>>(p.BottomItemConfig);
            },
            [](P& p, std::optional<std::shared_ptr<IMBottomItemConfig>> config) {
                // Assigning nothing resets the pointer to null. A given config is shared, not
                // copied, so several contents can refer to the same one.
                p.BottomItemConfig = config ? std::move(*config) : nullptr;
            });
}

}  // namespace

// Supplies the script side of types used by the chat functions, such as IMSetting for
// SetFunctionConfig and GamePageScene for OpenGamePage.
void RegisterChatRecordBindings(Lua::Env& env) {
    BindEnums(env);
    BindSetting(env);
    BindBottomRow(env);
    BindParsedContent(env);
}
