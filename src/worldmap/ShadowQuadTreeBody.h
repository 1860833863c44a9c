#pragma once
#include "engine/Matrix4x4.h"
#include "worldmap/IQuadTreeBody.h"

// One terrain-shadow placement: its instance matrix and its ground point.
struct ShadowQuadTreeBody final : IQuadTreeBody {
    Orvel::Matrix4x4 DrawMatrix;
    Orvel::Vector2 position;

    ShadowQuadTreeBody() = default;
    ShadowQuadTreeBody(const Orvel::Matrix4x4& drawMatrix, Orvel::Vector2 position_)
        : DrawMatrix(drawMatrix), position(position_) {}
    Orvel::Vector2 Position() const override { return position; }
};
