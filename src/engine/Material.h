#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture2D.h"

namespace Orvel {

// What a renderer draws with: the name of a shader, named float, vector,
// colour and texture properties, and the shader keywords turned on. Reading a
// property that was never set answers the zero value (null for a texture).
// Owned by the engine.
class Material final : public Object {
public:
    // The name of the main texture property.
    static constexpr const char* kMainTex = "_MainTex";

    static Material* Create(std::string shaderName, std::string name = {});
    // A new material with the shader, properties, keywords and name of the
    // source (a texture property refers to the same texture).
    static Material* Create(const Material& source);

    const std::string& shaderName() const { return shaderName_; }
    void SetShaderName(std::string shaderName) { shaderName_ = std::move(shaderName); }

    // True when a property of any kind has the name.
    bool HasProperty(std::string_view name) const;

    float GetFloat(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    Vector4 GetVector(std::string_view name) const;
    void SetVector(std::string_view name, Vector4 value);
    Color GetColor(std::string_view name) const;
    void SetColor(std::string_view name, Color value);
    // Null when unset or destroyed.
    Texture2D* GetTexture(std::string_view name) const;
    void SetTexture(std::string_view name, Texture2D* texture);

    Texture2D* mainTexture() const { return GetTexture(kMainTex); }
    void SetMainTexture(Texture2D* texture) { SetTexture(kMainTex, texture); }

    // Keywords select shader variants; they are off until enabled.
    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;

    // The named passes of the shader ("DepthPre", ...), all enabled; passes
    // disabled before stay disabled when the shader has them again.
    void SetShaderPasses(std::vector<std::string> passes);
    const std::vector<std::string>& shaderPasses() const { return passes_; }
    // True exactly when the shader has the pass and it was not disabled.
    bool GetShaderPassEnabled(std::string_view pass) const;
    // Enabling or disabling a pass the shader lacks is remembered for when
    // it gets one.
    void SetShaderPassEnabled(std::string_view pass, bool enabled);
    // The pass's index in shaderPasses(), or -1.
    int32_t FindPass(std::string_view pass) const;

private:
    Material(std::string shaderName, std::string name);
    Material(const Material& source);

    template <class V>
    using Table = std::map<std::string, V, std::less<>>;

    std::string shaderName_;
    Table<float> floats_;
    Table<Vector4> vectors_;
    Table<Color> colors_;
    Table<Ref<Texture2D>> textures_;
    std::set<std::string, std::less<>> keywords_;
    std::vector<std::string> passes_;
    std::set<std::string, std::less<>> disabledPasses_;
};

}  // namespace Orvel
