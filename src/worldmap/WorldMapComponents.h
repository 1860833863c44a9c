#pragma once
// Makes the world map's scene components known to scene files by their type
// names: "SceneViewManager", "WorldCameraSystem" and "TerrainMap2Shader".
void RegisterWorldMapComponents();
