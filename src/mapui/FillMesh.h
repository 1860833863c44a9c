#pragma once

#include <cstdint>

#include "engine/Math.h"
#include "mapui/IMeshFactory.h"

namespace MapUI {

class VertexBuffer;

enum class FillMethod : int32_t {
    None = 0,
    Horizontal = 1,
    Vertical = 2,
    Radial90 = 3,
    Radial180 = 4,
    Radial360 = 5
};
enum class OriginHorizontal : int32_t { Left = 0, Right = 1 };
enum class OriginVertical : int32_t { Bottom = 0, Top = 1 };
enum class Origin90 : int32_t { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };
enum class Origin180 : int32_t { Top = 0, Bottom = 1, Left = 2, Right = 3 };
enum class Origin360 : int32_t { Top = 0, Bottom = 1, Left = 2, Right = 3 };

// Partial geometry of an image: a progress bar (horizontal, vertical) or a
// sweep (radial). Every vertex takes its UV from its place in the buffer's
// content rectangle, so the visible part of the texture is the covered part.
class FillMesh final : public IMeshFactory {
public:
    FillMethod method = FillMethod::None;
    // Read as OriginHorizontal, OriginVertical, Origin90, Origin180 or
    // Origin360 by method; a value outside the enum counts as 0.
    int32_t origin = 0;
    float amount = 1;
    bool clockwise = true;

    // The fill over the buffer's content rectangle, the amount clamped to
    // 0..1 (NaN as 0); None adds nothing.
    void OnPopulateMesh(VertexBuffer& vb) override;

    static void FillHorizontal(VertexBuffer& vb, Orvel::Rect rect, int32_t origin, float amount);
    static void FillVertical(VertexBuffer& vb, Orvel::Rect rect, int32_t origin, float amount);
    // 4 vertices.
    static void FillRadial90(VertexBuffer& vb, Orvel::Rect rect, Origin90 origin, float amount,
                             bool clockwise);
    // 8 vertices.
    static void FillRadial180(VertexBuffer& vb, Orvel::Rect rect, Origin180 origin, float amount,
                              bool clockwise);
    // 12 vertices.
    static void FillRadial360(VertexBuffer& vb, Orvel::Rect rect, Origin360 origin, float amount,
                              bool clockwise);
};

}  // namespace MapUI
