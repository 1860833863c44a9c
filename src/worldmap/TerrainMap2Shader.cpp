/*
 * Reads the texture reference from the component's fields and binds it as a global shader texture
 * on Start, so a reference applied after Start is not published.
 */
#include "worldmap/TerrainMap2Shader.h"

#include "engine/ComponentFactory.h"
#include "engine/render/Shader.h"

void TerrainMap2Shader::Register() {
    Orvel::ComponentFactory::Register<TerrainMap2Shader>(TypeName);
}

void TerrainMap2Shader::ApplyFields(const Orvel::ComponentFields& fields) {
    TerrainMap = fields.GetAsset<Orvel::Texture2D>("TerrainMap");
}

void TerrainMap2Shader::Start() {
    Orvel::Texture2D* texture = TerrainMap.Get();
    Orvel::Shader::SetGlobalTexture(shaderKey,
                                    texture ? texture : Orvel::Texture2D::blackTexture());
}
