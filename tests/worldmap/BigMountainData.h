#pragma once
// The scene data of one big mountain with two levels of detail, as the view's
// tests place it.
#include "engine/Matrix4x4.h"
#include "worldmap/SceneCFGData.h"

inline SceneExportBigMountainData OneBigMountainAt(float x, float z) {
    SceneExportBigMountainData mountains;
    mountains.quadTreeMaxLevel = 2;
    SceneExportBigMountainSingleData mountain;
    mountain.ResPath = "Assets/World/mountain.prefab";
    mountain.idList = {0};
    mountain.TRS = {Orvel::Matrix4x4::Translate({x, 0, z})};
    mountain.quadTreePos = {{x, z}};
    mountain.idPosList = {0};
    mountain.lodInfoArray = {{0, 0, ""}, {500, 2, ""}};
    mountains.mountainDataList.push_back(mountain);
    return mountains;
}
