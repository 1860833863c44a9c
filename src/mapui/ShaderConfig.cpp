/*
 * Resolves shader names through a replaceable lookup with a fallback, and holds the numeric ids of
 * shader properties so that callers need not look them up by name.
 */
#include "mapui/ShaderConfig.h"

#include <string>

#include "engine/Debug.h"
#include "engine/render/Shader.h"

namespace MapUI {

ShaderConfig::ShaderLookup ShaderConfig::Get = [](std::string_view name) {
    return Orvel::Shader::Find(name);
};

// The ids are filled during static initialization, in the order written here. Static initializers
// in other source files must not read them, as the order between files is unspecified.
const int32_t ShaderConfig::ID_ClipBox = Orvel::Shader::PropertyToID("_ClipBox");
const int32_t ShaderConfig::ID_ClipSoftness = Orvel::Shader::PropertyToID("_ClipSoftness");
const int32_t ShaderConfig::ID_AlphaTex = Orvel::Shader::PropertyToID("_AlphaTex");
const int32_t ShaderConfig::ID_StencilComp = Orvel::Shader::PropertyToID("_StencilComp");
const int32_t ShaderConfig::ID_Stencil = Orvel::Shader::PropertyToID("_Stencil");
const int32_t ShaderConfig::ID_StencilOp = Orvel::Shader::PropertyToID("_StencilOp");
const int32_t ShaderConfig::ID_StencilReadMask = Orvel::Shader::PropertyToID("_StencilReadMask");
const int32_t ShaderConfig::ID_ColorMask = Orvel::Shader::PropertyToID("_ColorMask");
const int32_t ShaderConfig::ID_ColorMatrix = Orvel::Shader::PropertyToID("_ColorMatrix");
const int32_t ShaderConfig::ID_ColorOffset = Orvel::Shader::PropertyToID("_ColorOffset");
const int32_t ShaderConfig::ID_BlendSrcFactor = Orvel::Shader::PropertyToID("_BlendSrcFactor");
const int32_t ShaderConfig::ID_BlendDstFactor = Orvel::Shader::PropertyToID("_BlendDstFactor");
const int32_t ShaderConfig::ID_ColorOption = Orvel::Shader::PropertyToID("_ColorOption");
const int32_t ShaderConfig::ID_Stencil2 = Orvel::Shader::PropertyToID("_StencilRef");

Orvel::Shader* ShaderConfig::GetShader(std::string_view name) {
    // An empty lookup counts as a miss, since calling an empty std::function would throw.
    Orvel::Shader* shader = Get ? Get(name) : nullptr;
    if (shader) return shader;
    Orvel::Debug::LogWarning("MapUI: shader not found: " + std::string(name));
    // The fallback asks the engine directly, bypassing a replaced Get. NTexture keeps the
    // resulting manager under the requested name, so one root warns once per missing name.
    return Orvel::Shader::Find(Orvel::Shader::kUIDefault);
}

}  // namespace MapUI
