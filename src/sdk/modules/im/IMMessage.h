#pragma once
// One chat message of a latest-messages answer. The SDK sends the sender's
// name and both contents as Base64 of their UTF-8 text; the setters decode.
//
//     IM::IMMessage message;
//     message.SetContent(ReadText(element["content"]));   // "aGk=" -> "hi"
//
// A non-empty text that is not valid Base64 throws std::invalid_argument and
// leaves the field as it was, so the answer that carried it fails as a whole.
// An empty text is stored as it is. The decoded bytes are kept unchanged.
#include <cstdint>
#include <string>
#include <string_view>

#include "sdk/modules/im/IMTypes.h"

namespace Zendri::SDK::IM {

class IMMessage {
public:
    const std::string& OriginContent() const { return originContent; }
    const std::string& Content() const { return content; }
    const std::string& Name() const { return name; }
    void SetOriginContent(std::string_view base64);
    void SetContent(std::string_view base64);
    void SetName(std::string_view base64);

    std::string TargetId;
    ChatType ChatUIType = ChatType::Single;
    std::string BizType;
    int64_t Timestamp = 0;
    int64_t MessageUid = 0;

private:
    std::string originContent;
    std::string content;
    std::string name;
};

}  // namespace Zendri::SDK::IM
