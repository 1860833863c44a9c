/*
 * Finds encodings by name or code page. UTF-8 is answered here, so no provider can replace it;
 * other requests go through the registered providers, and the first that knows the encoding wins.
 */
#include "files/net/Encoding.h"

#include <utility>

#include "engine/TextCompare.h"

namespace Text {

namespace {

std::vector<std::shared_ptr<const EncodingProvider>>& Providers() {
    // Made on first use, so registration works even during static initialisation.
    static std::vector<std::shared_ptr<const EncodingProvider>> providers;
    return providers;
}

}  // namespace

const Encoding& Encoding::UTF8() {
    static const Encoding utf8{"utf-8", 65001};
    return utf8;
}

const Encoding* Encoding::GetEncoding(std::string_view name) {
    if (Orvel::SameName(name, UTF8().webName)) return &UTF8();
    for (const auto& provider : Providers())
        if (const Encoding* found = provider->GetEncoding(name)) return found;
    return nullptr;
}

const Encoding* Encoding::GetEncoding(int32_t codePage) {
    if (codePage == UTF8().codePage) return &UTF8();
    for (const auto& provider : Providers())
        if (const Encoding* found = provider->GetEncoding(codePage)) return found;
    return nullptr;
}

void Encoding::RegisterProvider(std::shared_ptr<const EncodingProvider> provider) {
    // Null is dropped here because the lookups call each provider unchecked.
    if (provider) Providers().push_back(std::move(provider));
}

}  // namespace Text
