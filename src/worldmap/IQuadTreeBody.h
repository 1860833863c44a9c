#pragma once
// A point held by a QuadTree: x and world z of the ground plane.
#include "engine/Math.h"

struct IQuadTreeBody {
    virtual ~IQuadTreeBody() = default;
    virtual Orvel::Vector2 Position() const = 0;
};
