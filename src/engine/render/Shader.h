#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/Texture2D.h"

namespace Orvel {

// A shader asset, found by name. The headless engine compiles nothing: a
// shader is its name, and a material refers to it by that name. Shaders are
// process-wide and live as long as the process; the engine's own are
// registered from the start.
class Shader {
public:
    // The engine's default UI shader, the fallback of UI code.
    static constexpr const char* kUIDefault = "UI/Default";

    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    const std::string& name() const { return name_; }

    // The shader of that name, or null when there is none.
    static Shader* Find(std::string_view name);
    // Makes the named shader known (as the content of a build would) and
    // answers it; a known name answers the shader it has already.
    static Shader* Register(std::string_view name);

    // A number per property name, the same for the same name for the whole
    // process; cheaper to compare than names.
    static int32_t PropertyToID(std::string_view name);

    // A texture every shader sees under the name; held weakly (a destroyed
    // texture reads as null). Null removes it.
    static void SetGlobalTexture(std::string_view name, Texture2D* texture);
    // Null when never set, removed or destroyed.
    static Texture2D* GetGlobalTexture(std::string_view name);

private:
    explicit Shader(std::string name) : name_(std::move(name)) {}

    std::string name_;
};

}  // namespace Orvel
