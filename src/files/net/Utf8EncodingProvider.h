#pragma once
// Makes the name "utf8" (exactly so, case-sensitive), which some servers give
// as the character set of their answers, known to the runtime as UTF-8.
#include <cstdint>
#include <string_view>

#include "files/net/Encoding.h"

class Utf8EncodingProvider : public Text::EncodingProvider {
public:
    // Registers a new provider with the runtime's encodings.
    static void Register();

    const Text::Encoding* GetEncoding(std::string_view name) const override;
    // Knows no code page.
    const Text::Encoding* GetEncoding(int32_t codePage) const override;
};
