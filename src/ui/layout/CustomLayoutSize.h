#pragma once

#include <memory>
#include <vector>

#include "engine/Math.h"

// The size record of one list item or template. The scroll list creates and
// owns the records; the layouts hold shares of the same records, so a change
// the list makes to a record shows at the next layout pass.
struct CustomLayoutSize {
    Orvel::Vector2 preferred;
    Orvel::Vector2 min;
    Orvel::Vector2 flexible;
    Orvel::Vector2 localScale{1, 1};
};

using CustomLayoutSizeList = std::vector<std::shared_ptr<CustomLayoutSize>>;
