#pragma once

#include <cstdint>
#include <span>
#include <string>

// One entry of a level-of-detail table. A table lists its entries in
// ascending cameraHeight; the entry a camera selects is the last one whose
// height is not above the camera's.
struct WorldLodConfig {
    // The status of a level at which nothing is drawn.
    static constexpr int32_t kHiddenStatus = 2;

    float cameraHeight = 0;  // lowest camera height at which the entry applies
    int32_t status = 0;
    std::string lodResName;  // kept with the data; nothing reads it

    friend bool operator==(const WorldLodConfig&, const WorldLodConfig&) = default;
};

// The last entry whose height is not above cameraHeight; -1 when the camera
// is below the first entry or the table is empty.
inline int32_t SelectWorldLod(std::span<const WorldLodConfig> table, float cameraHeight) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].cameraHeight > cameraHeight) return static_cast<int32_t>(i) - 1;
    return static_cast<int32_t>(table.size()) - 1;
}

// Whether nothing is drawn at the selected index: a hidden status, or no
// entry at all (-1, or an index the table does not have).
inline bool IsHiddenWorldLod(std::span<const WorldLodConfig> table, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= table.size()) return true;
    return table[static_cast<size_t>(index)].status == WorldLodConfig::kHiddenStatus;
}
