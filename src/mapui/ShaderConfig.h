#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace Orvel {
class Shader;
}

namespace MapUI {

// Where the map widgets get their shaders and the property ids they set.
class ShaderConfig {
public:
    ShaderConfig() = delete;

    using ShaderLookup = std::function<Orvel::Shader*(std::string_view name)>;
    // The lookup by name; the engine's Shader::Find unless replaced.
    static ShaderLookup Get;

    // The images' sprite shader.
    static constexpr const char* imageShader = "ZENDRI/UI/MapUI";

    // The shader of the name; when there is none, a warning
    // "MapUI: shader not found: <name>" and the engine's "UI/Default".
    static Orvel::Shader* GetShader(std::string_view name);

    static const int32_t ID_ClipBox;
    static const int32_t ID_ClipSoftness;
    static const int32_t ID_AlphaTex;
    static const int32_t ID_StencilComp;
    static const int32_t ID_Stencil;
    static const int32_t ID_StencilOp;
    static const int32_t ID_StencilReadMask;
    static const int32_t ID_ColorMask;
    static const int32_t ID_ColorMatrix;
    static const int32_t ID_ColorOffset;
    static const int32_t ID_BlendSrcFactor;
    static const int32_t ID_BlendDstFactor;
    static const int32_t ID_ColorOption;
    static const int32_t ID_Stencil2;
};

}  // namespace MapUI
