#pragma once

#include <string_view>

#include "engine/Texture2D.h"

namespace Orvel {

// Shader state shared by every material.
class Shader {
public:
    Shader() = delete;

    // A texture every shader sees under the name; held weakly (a destroyed
    // texture reads as null). Null removes it.
    static void SetGlobalTexture(std::string_view name, Texture2D* texture);
    // Null when never set, removed or destroyed.
    static Texture2D* GetGlobalTexture(std::string_view name);
};

}  // namespace Orvel
