/*
 * Fills a message's three encoded fields through one shared decoder, which differs between them
 * only in the field name put into the error text.
 */
#include "sdk/modules/im/IMMessage.h"

#include <stdexcept>
#include <utility>

#include "native/Base64.h"

namespace Zendri::SDK::IM {

namespace {

void Decode(std::string_view base64, const char* what, std::string& out) {
    // Empty input skips the decoder and also erases what an earlier call had stored.
    if (base64.empty()) {
        out.clear();
        return;
    }
    Native::DecodedBytes decoded = Native::Base64Decode(base64);
    if (decoded.error)
        throw std::invalid_argument(std::string("message ") + what +
                                    " is not valid Base64: " + decoded.error);
    // Assigned only after the error check, which is what keeps the old value on failure.
    out = std::move(decoded.bytes);
}

}  // namespace

void IMMessage::SetOriginContent(std::string_view base64) {
    Decode(base64, "originContent", originContent);
}

void IMMessage::SetContent(std::string_view base64) {
    Decode(base64, "content", content);
}

void IMMessage::SetName(std::string_view base64) {
    Decode(base64, "name", name);
}

}  // namespace Zendri::SDK::IM
