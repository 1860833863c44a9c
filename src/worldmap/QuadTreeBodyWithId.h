#pragma once
#include <cstdint>

#include "worldmap/IQuadTreeBody.h"

// A ground point standing for the object with that id (territory streaming).
struct QuadTreeBodyWithId final : IQuadTreeBody {
    Orvel::Vector2 position;
    int32_t id = 0;

    QuadTreeBodyWithId() = default;
    QuadTreeBodyWithId(Orvel::Vector2 position_, int32_t id_) : position(position_), id(id_) {}
    Orvel::Vector2 Position() const override { return position; }
};
