#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/Object.h"

namespace Orvel {

// The bytes of a text file of the package, kept as they were read (no
// decoding, no byte-order mark removed). Owned by the engine.
class TextAsset final : public Object {
public:
    static TextAsset* Create(std::string bytes, std::string name = {});
    static TextAsset* Create(std::span<const uint8_t> bytes, std::string name = {});

    const std::string& text() const { return bytes_; }
    std::span<const uint8_t> bytes() const {
        return {reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()};
    }

private:
    TextAsset(std::string bytes, std::string name);

    std::string bytes_;
};

}  // namespace Orvel
