#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/Math.h"

// Where to store point bodies so that a quadtree over `bounds` of depth
// `maxLevel` finds the bodies of each leaf side by side in memory, the leaves
// in the order its queries visit them (lower-left, lower-right, upper-right,
// upper-left). Answers one slot per position: a permutation of 0..n-1. The
// tree itself is unchanged by this (it sees the bodies in the order they are
// added); only the memory its leaves point into becomes sequential, which is
// what a query over many leaves spends its time on.
std::vector<uint32_t> QuadTreeStorageSlots(std::span<const Orvel::Vector2> positions,
                                           Orvel::Rect bounds, int32_t maxLevel);
