/*
 * Keeps two shared references, the settings in force and the built-in default font, and passes new
 * settings objects to the world for ownership. Creating settings does not put them in force: that
 * takes a separate SetInstance call.
 */
#include "engine/text/SdfSettings.h"

#include <memory>

#include "engine/World.h"
#include "engine/text/SdfFontAsset.h"

namespace Orvel {
namespace {

// Weak, so settings or a font destroyed (or an engine reset) read as none.
Ref<SdfSettings>& Current() {
    static Ref<SdfSettings> current;
    return current;
}

Ref<SdfFontAsset>& BuiltInDefault() {
    static Ref<SdfFontAsset> font;
    return font;
}

}  // namespace

SdfSettings* SdfSettings::Create(std::string name) {
    // The private constructor is out of reach of std::make_unique, hence the plain new.
    auto settings = std::unique_ptr<SdfSettings>(new SdfSettings(std::move(name)));
    return static_cast<SdfSettings*>(World::Get().Adopt(std::move(settings)));
}

SdfSettings::SdfSettings(std::string name) : Object(std::move(name)) {}

SdfSettings* SdfSettings::instance() {
    return Current().Get();
}

void SdfSettings::SetInstance(SdfSettings* settings) {
    Current() = settings;
}

SdfFontAsset* SdfSettings::builtInDefaultFontAsset() {
    return BuiltInDefault().Get();
}

void SdfSettings::SetBuiltInDefaultFontAsset(SdfFontAsset* font) {
    BuiltInDefault() = font;
}

}  // namespace Orvel
