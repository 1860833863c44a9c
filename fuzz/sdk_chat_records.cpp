// Feeds arbitrary bytes to the chat records as the chat answers carry them:
// the messages' Base64 texts, conversations (alone and as a list, as JSON
// text and as a read table), rich cards, groups and the chat configuration.
// Bad input may fail a setter or a getter with std::invalid_argument, or give
// a record of defaults, but must not crash or leak; what decodes must encode
// back, what a record writes (once its texts are valid UTF-8) must read back
// to the same record, and equal conversations must hash alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/Debug.h"
#include "native/Base64.h"
#include "sdk/bridge/BridgeJson.h"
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
    return 0;
}
