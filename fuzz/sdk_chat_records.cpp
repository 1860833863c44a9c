// Feeds arbitrary bytes to the chat records as the chat answers carry them:
// the messages' Base64 texts, conversations (alone and as a list, as JSON
// text and as a read table), rich cards, groups and the chat configuration.
// Bad input may fail a setter or a getter with std::invalid_argument, or give
// a record of defaults, but must not crash or leak; what decodes must encode
// back, what a record writes (once its texts are valid UTF-8) must read back
// to the same record, and equal conversations must hash alike.
//
// The bytes also go, as a game-page answer, through the chat component to a
// script handler of its message: every such answer reaches the scripts once,
// with a known page and arguments the scripts can read by key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/HostState.h"
#include "core/ScriptBindings.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "native/Base64.h"
#include "native/LuaEnv.h"
#include "sdk/ScriptBindings.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/game/IMCallBack.h"
#include "sdk/modules/im/IMConversationInfo.h"
#include "sdk/modules/im/IMGroupInfo.h"
#include "sdk/modules/im/IMMessage.h"
#include "sdk/modules/im/IMParsedMessageContent.h"
#include "sdk/modules/im/IMSetting.h"

namespace {

using namespace Zendri::SDK;
using namespace Zendri::SDK::IM;

void Check(bool condition) {
    if (!condition) std::abort();
}

void FeedMessage(std::string_view text) {
    IMMessage message;
    message.SetName("b2xk");
    try {
        message.SetName(text);
    } catch (const std::invalid_argument&) {
        Check(message.Name() == "old");
        return;
    }
    message.SetContent(Native::Base64Encode(message.Name()));
    Check(message.Content() == message.Name());
}

void CheckConversation(const IMConversationInfo& info) {
    IMConversationInfo copy = info;
    copy.BizType += "x";
    Check(copy == info && copy.GetHashCode() == info.GetHashCode());
    // Writing makes texts valid UTF-8 (U+FFFD for bytes that are not); from
    // then on a record reads back as it was written.
    const auto written = IMConversationInfo::FromJson(info.ToJson());
    Check(written.has_value());
    const auto again = IMConversationInfo::FromJson(written->ToJson());
    Check(again && *again == *written && again->BizType == written->BizType);
}

void FeedConversations(const std::string& text, const ParamValue& read) {
    if (const auto info = IMConversationInfo::FromJson(text)) CheckConversation(*info);
    const ParamList* list = read.Get<ParamList>();
    if (!list) return;
    for (const ParamValue& element : *list)
        if (const auto info = IMConversationInfo::FromJson(element)) CheckConversation(*info);
}

void FeedCard(const std::string& text) {
    const auto card = IMParsedMessageContent::FromJson(text);
    if (!card) return;
    const auto written = IMParsedMessageContent::FromJson(card->ToJson());
    Check(written.has_value());
    const std::string json = written->ToJson();
    const auto again = IMParsedMessageContent::FromJson(json);
    Check(again && again->ToJson() == json);
}

void FeedSetting(const ParamValue& read) {
    const ParamTable* table = read.Get<ParamTable>();
    if (!table) return;
    IMSetting setting;
    for (const auto& entry : *table) setting.Set(entry.key, entry.value);
    const auto value = static_cast<int32_t>(setting.FriendSupport());
    Check(value >= 0 && value <= 3);
    try {
        (void)setting.BottomHeight();
        (void)setting.GroupChatEnabled();
    } catch (const std::invalid_argument&) {
    }
}

// One script environment with a handler of the open-page message, and the
// chat component installed as the chat module's listener.
class GamePageRig {
public:
    GamePageRig() {
        Orvel::Engine::Reset();
        env_.Register(RegisterCoreBindings);
        env_.Register(RegisterSdkBindings);
        env_.DoString(R"(
            pages = 0
            function HostCallLuaMsgExistDataFunc(id, t)
                assert(id == 34, 'only the page message is expected')
                assert(t.scene == 0 or t.scene == 1, 'a page the scripts know')
                local args = t.args
                assert(args.Count >= 0)
                for _, key in ipairs({'a', 'page', 'args', ''}) do
                    if args:ContainsKey(key) then local _ = args:Get(key) end
                end
                pages = pages + 1
            end
        )");
        HostState::CurrentEnv = &env_;
        Orvel::GameObject::Create("Chat")->AddComponent<IMCallBack>()->Init();
    }

    void Feed(const ParamValue& read) {
        const auto before = env_.GetGlobal<int64_t>("pages");
        NativeAgentManager::Instance().OnNativeCallback(2326, read.Get<ParamTable>());
        env_.Tick();
        Check(env_.GetGlobal<int64_t>("pages") == before + 1);
    }

private:
    Lua::Env env_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Orvel::Debug::SetOutputEnabled(false), true);
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    FeedMessage(text);
    // As an answer's parameters: an integer beyond 64 bits fails the answer.
    ParamValue read;
    std::string error;
    if (!BridgeJson::TryRead(text, read, error)) read = ParamValue();
    FeedConversations(text, read);
    FeedCard(text);
    (void)IMGroupInfo::FromJson(text);
    FeedSetting(read);
    static GamePageRig pages;
    pages.Feed(read);
    return 0;
}
