#pragma once
#include <cstdint>

#include "worldmap/IQuadTreeBody.h"

// A ground point standing for placement id of kind type; QuadTree's
// AddBodyAndCheckId keeps one (id, type) per leaf.
struct QuadTreeBodyWithIdAndType final : IQuadTreeBody {
    Orvel::Vector2 position;
    int32_t id = 0;
    int32_t type = 0;

    QuadTreeBodyWithIdAndType() = default;
    QuadTreeBodyWithIdAndType(Orvel::Vector2 position_, int32_t id_, int32_t type_)
        : position(position_), id(id_), type(type_) {}
    Orvel::Vector2 Position() const override { return position; }
};
