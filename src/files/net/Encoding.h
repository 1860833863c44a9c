#pragma once
// The runtime's text encodings, as far as the host needs them: UTF-8, which
// every text of the host is in, known by its standard name, and providers
// that make further names known. Lookups ask the built-in names first, then
// the providers in the order they were registered. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Text {

class EncodingProvider;

struct Encoding {
    std::string webName;
    int32_t codePage;

    // "utf-8", code page 65001.
    static const Encoding& UTF8();

    // The encoding known by this name (built-in names ignore case) or code
    // page; nullptr when nobody knows it.
    static const Encoding* GetEncoding(std::string_view name);
    static const Encoding* GetEncoding(int32_t codePage);

    static void RegisterProvider(std::shared_ptr<const EncodingProvider> provider);
};

class EncodingProvider {
public:
    virtual ~EncodingProvider() = default;
    virtual const Encoding* GetEncoding(std::string_view name) const = 0;
    virtual const Encoding* GetEncoding(int32_t codePage) const = 0;
};

}  // namespace Text
