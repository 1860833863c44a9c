#pragma once
// The four body classes a QuadTree holds.
#include "worldmap/QuadTreeBodyWithId.h"
#include "worldmap/QuadTreeBodyWithIdAndType.h"
#include "worldmap/SceneTrimQuadTreeBody.h"
#include "worldmap/ShadowQuadTreeBody.h"
