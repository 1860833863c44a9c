/*
 * Ties the world map's component classes to the type names that scene files use for them. Five are
 * handed to the engine's factory here, while TerrainMap2Shader runs its own registration. This has
 * to run before a scene naming them loads.
 */
#include "worldmap/WorldMapComponents.h"

#include "engine/ComponentFactory.h"
#include "worldmap/SceneViewManager.h"
#include "worldmap/TerrainMap2Shader.h"
#include "worldmap/WorldCameraSystem.h"
#include "worldmap/WorldMapLodObjectMgr.h"
#include "worldmap/WorldMapObjectMgr.h"
#include "worldmap/pathfind/WorldMapPathFind.h"

void RegisterWorldMapComponents() {
    Orvel::ComponentFactory::Register<SceneViewManager>(SceneViewManager::TypeName);
    Orvel::ComponentFactory::Register<WorldCameraSystem>(WorldCameraSystem::TypeName);
    TerrainMap2Shader::Register();
    Orvel::ComponentFactory::Register<WorldMapPathFind>(WorldMapPathFind::TypeName);
    Orvel::ComponentFactory::Register<WorldMapObjectMgr>(WorldMapObjectMgr::TypeName);
    Orvel::ComponentFactory::Register<WorldMapLodObjectMgr>(WorldMapLodObjectMgr::TypeName);
}
