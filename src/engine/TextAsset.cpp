/*
 * Builds text assets from a string or raw bytes and hands them to the world, which owns them;
 * callers get a plain pointer.
 */
#include "engine/TextAsset.h"

#include "engine/World.h"

namespace Orvel {

TextAsset* TextAsset::Create(std::string bytes, std::string name) {
    // The constructor is private, so std::make_unique could not call it.
    auto asset = std::unique_ptr<TextAsset>(new TextAsset(std::move(bytes), std::move(name)));
    return static_cast<TextAsset*>(World::Get().Adopt(std::move(asset)));
}

TextAsset* TextAsset::Create(std::span<const uint8_t> bytes, std::string name) {
    return Create(std::string(bytes.begin(), bytes.end()), std::move(name));
}

TextAsset::TextAsset(std::string bytes, std::string name)
    : Object(std::move(name)), bytes_(std::move(bytes)) {}

}  // namespace Orvel
