#pragma once
#include "engine/Matrix4x4.h"
#include "worldmap/IQuadTreeBody.h"

// One scenery placement: its instance matrix, its ground point and the
// texture-array index it is drawn with.
struct SceneTrimQuadTreeBody final : IQuadTreeBody {
    Orvel::Matrix4x4 DrawMatrix;
    Orvel::Vector2 position;
    float texIndex = 0;

    SceneTrimQuadTreeBody() = default;
    SceneTrimQuadTreeBody(const Orvel::Matrix4x4& drawMatrix, Orvel::Vector2 position_,
                          float texIndex_)
        : DrawMatrix(drawMatrix), position(position_), texIndex(texIndex_) {}
    Orvel::Vector2 Position() const override { return position; }
};
