#include "mapui/FillMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "mapui/VertexBuffer.h"

namespace MapUI {

using Orvel::Rect;
using Orvel::Vector3;

namespace {

// NaN draws nothing, like an amount below 0.
float ClampAmount(float amount) {
    if (!(amount > 0)) return 0;
    return amount < 1 ? amount : 1;
}

int32_t KnownOrigin(int32_t origin) {
    return origin >= 0 && origin <= 3 ? origin : 0;
}

enum class Half { Left, Right, Lower, Upper };

Rect HalfOf(Rect r, Half half) {
    const float w = r.width / 2;
    const float h = r.height / 2;
    switch (half) {
        case Half::Left:
            return {r.x, r.y, w, r.height};
        case Half::Right:
            return {r.x + w, r.y, w, r.height};
        case Half::Lower:
            return {r.x, r.y, r.width, h};
        case Half::Upper:
            return {r.x, r.y + h, r.width, h};
    }
    return r;
}

// A half and the origin its smaller fill starts from. For every origin the
// clockwise sweep starts on `cw` and the counter-clockwise one on `ccw`;
// past half way the sweep goes on in the other half (the one the opposite
// direction starts on) and the first half is full.
template <class O>
struct Step {
    Half half;
    O origin;
};
template <class O>
struct Halves {
    Step<O> cw;
    Step<O> ccw;
};

constexpr std::array<Halves<Origin90>, 4> kHalves180{{
    {{Half::Right, Origin90::TopLeft}, {Half::Left, Origin90::TopRight}},        // Top
    {{Half::Left, Origin90::BottomRight}, {Half::Right, Origin90::BottomLeft}},  // Bottom
    {{Half::Lower, Origin90::BottomLeft}, {Half::Upper, Origin90::TopLeft}},     // Left
    {{Half::Upper, Origin90::TopRight}, {Half::Lower, Origin90::BottomRight}},   // Right
}};

constexpr std::array<Halves<Origin180>, 4> kHalves360{{
    {{Half::Right, Origin180::Left}, {Half::Left, Origin180::Right}},   // Top
    {{Half::Left, Origin180::Right}, {Half::Right, Origin180::Left}},   // Bottom
    {{Half::Lower, Origin180::Bottom}, {Half::Upper, Origin180::Top}},  // Left
    {{Half::Upper, Origin180::Top}, {Half::Lower, Origin180::Bottom}},  // Right
}};

// Into lo..hi; NaN lands on lo.
float Within(float v, float lo, float hi) {
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

void AddQuadWithTriangles(VertexBuffer& vb, Rect rect) {
    vb.AddQuad(rect);
    vb.AddTriangles(-4);
}

// Keeps the vertex count of a sweep fixed whatever the amount: four
// vertices on the point GetPosition answers for the given vertex.
void AddEmptyQuad(VertexBuffer& vb, int32_t fromEnd) {
    const Vector3 p = vb.GetPosition(fromEnd);
    AddQuadWithTriangles(vb, {p.x, p.y, 0, 0});
}

}  // namespace

void FillMesh::OnPopulateMesh(VertexBuffer& vb) {
    const Rect rect = vb.contentRect;
    const float a = ClampAmount(amount);
    switch (method) {
        case FillMethod::Horizontal:
            FillHorizontal(vb, rect, origin, a);
            return;
        case FillMethod::Vertical:
            FillVertical(vb, rect, origin, a);
            return;
        case FillMethod::Radial90:
            FillRadial90(vb, rect, static_cast<Origin90>(KnownOrigin(origin)), a, clockwise);
            return;
        case FillMethod::Radial180:
            FillRadial180(vb, rect, static_cast<Origin180>(KnownOrigin(origin)), a, clockwise);
            return;
        case FillMethod::Radial360:
            FillRadial360(vb, rect, static_cast<Origin360>(KnownOrigin(origin)), a, clockwise);
            return;
        case FillMethod::None:
            return;
    }
}

void FillMesh::FillHorizontal(VertexBuffer& vb, Rect rect, int32_t origin, float amount) {
    const float filled = rect.width * ClampAmount(amount);
    if (origin == static_cast<int32_t>(OriginHorizontal::Right)) rect.x += rect.width - filled;
    rect.width = filled;
    AddQuadWithTriangles(vb, rect);
}

void FillMesh::FillVertical(VertexBuffer& vb, Rect rect, int32_t origin, float amount) {
    const float filled = rect.height * ClampAmount(amount);
    if (origin == static_cast<int32_t>(OriginVertical::Top)) rect.y += rect.height - filled;
    rect.height = filled;
    AddQuadWithTriangles(vb, rect);
}

// Built for the fan centred on the lower-left corner, then mirrored about the
// rectangle's own edges for the other corners.
void FillMesh::FillRadial90(VertexBuffer& vb, Rect r, Origin90 origin, float amount,
                            bool clockwise) {
    const bool flipX = origin == Origin90::TopRight || origin == Origin90::BottomRight;
    const bool flipY = origin == Origin90::BottomLeft || origin == Origin90::BottomRight;
    if (flipX != flipY) clockwise = !clockwise;
    amount = ClampAmount(amount);

    const float ratio = clockwise ? amount : 1 - amount;
    const float t = std::tan(ratio * std::numbers::pi_v<float> / 2);
    bool thr = ratio != 1 && r.height / r.width - t > 0;
    if (!clockwise) thr = !thr;
    constexpr float kFar = std::numeric_limits<float>::max();
    const float X = r.x + (ratio == 0 ? kFar : r.height / t);
    const float Y = r.y + (ratio == 1 ? kFar : r.width * t);
    const float xMin = r.xMin(), yMin = r.yMin(), xMax = r.xMax(), yMax = r.yMax();

    std::array<Vector3, 4> fan;
    size_t n = 0;
    fan[n++] = {xMin, yMin, 0};
    if (clockwise) fan[n++] = {xMax, yMin, 0};
    if (Y > yMax)
        fan[n++] = thr ? Vector3{X, yMax, 0} : Vector3{xMax, yMax, 0};
    else
        fan[n++] = {xMax, Y, 0};
    if (X > xMax)
        fan[n++] = thr ? Vector3{xMax, Y, 0} : Vector3{xMax, yMax, 0};
    else
        fan[n++] = {X, yMax, 0};
    if (!clockwise) fan[n++] = {xMin, yMax, 0};

    // Where the sweep meets an edge is on that edge; the tangent's rounding
    // (and its overflow on inverted rectangles) must not carry a point off it.
    const float left = std::min(xMin, xMax), right = std::max(xMin, xMax);
    const float bottom = std::min(yMin, yMax), top = std::max(yMin, yMax);
    const int32_t start = vb.currentVertCount();
    for (Vector3 p : fan) {
        p.x = Within(p.x, left, right);
        p.y = Within(p.y, bottom, top);
        if (flipX) p.x = xMin + xMax - p.x;
        if (flipY) p.y = yMin + yMax - p.y;
        vb.AddVert(p);
    }
    if (flipX == flipY) {
        vb.AddTriangle(start, start + 1, start + 2);
        vb.AddTriangle(start, start + 2, start + 3);
    } else {
        vb.AddTriangle(start + 2, start + 1, start);
        vb.AddTriangle(start + 3, start + 2, start);
    }
}

void FillMesh::FillRadial180(VertexBuffer& vb, Rect r, Origin180 origin, float amount,
                             bool clockwise) {
    amount = ClampAmount(amount);
    const Halves<Origin90>& halves =
        kHalves180[static_cast<size_t>(KnownOrigin(static_cast<int32_t>(origin)))];
    const Step<Origin90>& first = clockwise ? halves.cw : halves.ccw;
    const Step<Origin90>& second = clockwise ? halves.ccw : halves.cw;
    if (amount <= 0.5f) {
        FillRadial90(vb, HalfOf(r, first.half), first.origin, amount * 2, clockwise);
        AddEmptyQuad(vb, -4);
        return;
    }
    FillRadial90(vb, HalfOf(r, second.half), second.origin, (amount - 0.5f) * 2, clockwise);
    AddQuadWithTriangles(vb, HalfOf(r, first.half));
}

void FillMesh::FillRadial360(VertexBuffer& vb, Rect r, Origin360 origin, float amount,
                             bool clockwise) {
    amount = ClampAmount(amount);
    const Halves<Origin180>& halves =
        kHalves360[static_cast<size_t>(KnownOrigin(static_cast<int32_t>(origin)))];
    const Step<Origin180>& first = clockwise ? halves.cw : halves.ccw;
    const Step<Origin180>& second = clockwise ? halves.ccw : halves.cw;
    if (amount < 0.5f) {
        FillRadial180(vb, HalfOf(r, first.half), first.origin, amount * 2, clockwise);
        AddEmptyQuad(vb, -8);
        return;
    }
    FillRadial180(vb, HalfOf(r, second.half), second.origin, (amount - 0.5f) * 2, clockwise);
    AddQuadWithTriangles(vb, HalfOf(r, first.half));
}

}  // namespace MapUI
