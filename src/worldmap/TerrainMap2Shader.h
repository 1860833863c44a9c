#pragma once

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/Object.h"
#include "engine/Texture2D.h"

// Publishes the world map's terrain map texture to every shader when it
// starts; without a texture the shaders get a plain black one.
class TerrainMap2Shader final : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "TerrainMap2Shader";
    static constexpr const char* shaderKey = "_TerrainMap";

    // Registers the component with the component factory under TypeName.
    static void Register();

    Orvel::Ref<Orvel::Texture2D> TerrainMap;

    // Scene files: {"TerrainMap": <asset reference to a Texture2D>}.
    void ApplyFields(const Orvel::ComponentFields& fields);
    void Start() override;
};
