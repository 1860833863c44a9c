/*
 * Answers the exact name "utf8" with the runtime's shared UTF-8 encoding, and any other name or
 * code page with null.
 */
#include "files/net/Utf8EncodingProvider.h"

#include <memory>

void Utf8EncodingProvider::Register() {
    Text::Encoding::RegisterProvider(std::make_shared<const Utf8EncodingProvider>());
}

const Text::Encoding* Utf8EncodingProvider::GetEncoding(std::string_view name) const {
    return name == "utf8" ? &Text::Encoding::UTF8() : nullptr;
}

const Text::Encoding* Utf8EncodingProvider::GetEncoding(int32_t /*codePage*/) const {
    return nullptr;
}
