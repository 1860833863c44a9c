#pragma once
// Makes the world map's scene components known to scene files by their type
// names: "SceneViewManager", "WorldCameraSystem", "TerrainMap2Shader",
// "WorldMapPathFind", "WorldMapObjectMgr" and "WorldMapLodObjectMgr".
void RegisterWorldMapComponents();
