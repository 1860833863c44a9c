#include "worldmap/WorldMapComponents.h"

#include "engine/ComponentFactory.h"
#include "worldmap/SceneViewManager.h"
#include "worldmap/TerrainMap2Shader.h"
#include "worldmap/WorldCameraSystem.h"

void RegisterWorldMapComponents() {
    Orvel::ComponentFactory::Register<SceneViewManager>(SceneViewManager::TypeName);
    Orvel::ComponentFactory::Register<WorldCameraSystem>(WorldCameraSystem::TypeName);
    TerrainMap2Shader::Register();
}
