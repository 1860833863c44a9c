// The image's geometry: plain quad, nine-slice (tiled parts, horizontal
// fill), repeated texture, fill, or the sprite's own mesh.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/Debug.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "mapui/FillMesh.h"
#include "mapui/MapImage.h"
#include "mapui/NTexture.h"
#include "mapui/VertexBuffer.h"

namespace MapUI {

using Orvel::Color32;
using Orvel::Rect;
using Orvel::Vector2;
using Orvel::Vector3;

// 18 triangles over a 4 x 4 vertex grid numbered row x 4 + column, row 0
// lowest.
const std::array<int32_t, 54> MapImage::TRIANGLES_9_GRID = {
    4,  0, 1, 1, 5,  4,  5,  1, 2,  2,  6,  5,  6,  2,  3,  3,  7,  6,
    8,  4, 5, 5, 9,  8,  9,  5, 6,  6,  10, 9,  10, 6,  7,  7,  11, 10,
    12, 8, 9, 9, 13, 12, 13, 9, 10, 10, 14, 13, 14, 10, 11, 11, 15, 14};
// Per cell (row x 3 + column, row 0 lowest): the bit of _tileGridIndice that
// tiles it; corners never tile.
const std::array<int32_t, 9> MapImage::gridTileIndice = {-1, 0, -1, 2, 4, 3, -1, 1, -1};
std::array<float, 4> MapImage::gridX;
std::array<float, 4> MapImage::gridY;
std::array<float, 4> MapImage::gridTexX;
std::array<float, 4> MapImage::gridTexY;

namespace {

// One mesh addresses its vertices with 16-bit indices.
constexpr int64_t kMaxVertices = 65535;

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// NaN as 0, like an empty bar.
float Clamp01(float v) {
    if (!(v > 0)) return 0;
    return v < 1 ? v : 1;
}

// part / whole, 0 for a region without pixels.
float PartOf(float part, float whole) {
    return whole > 0 ? part / whole : 0;
}

void DefaultQuad(VertexBuffer& vb) {
    vb.AddQuad(vb.contentRect, vb.vertexColor, vb.uvRect);
    vb.AddTriangles(0);
}

// How a rectangle is covered by tiles of one size.
struct TilePlan {
    bool untiled = false;  // no usable tile size: one quad of the whole
    int64_t columns = 0;   // 0 in either: nothing to draw
    int64_t rows = 0;

    int64_t vertices() const { return untiled ? 4 : columns * rows * 4; }
};

// Counts stay below 2^17 each, so their product cannot overflow; anything
// beyond the vertex limit only needs to read as "too many".
int64_t TileCount(float length, float tile) {
    const double n = std::ceil(static_cast<double>(length) / static_cast<double>(tile));
    if (!(n > 0)) return 0;
    return n > kMaxVertices ? kMaxVertices + 1 : static_cast<int64_t>(n);
}

TilePlan PlanTiles(Rect r, float sw, float sh) {
    if (!(sw > 0) || !(sh > 0)) return {true, 1, 1};
    return {false, TileCount(r.width, sw), TileCount(r.height, sh)};
}

void WarnTooManyVertices(const std::string& name) {
    Orvel::Debug::LogWarning("MapUI: the image '" + name + "' would need more than " +
                             std::to_string(kMaxVertices) +
                             " vertices to tile; it is drawn as one stretched quad");
}

// Tiles of sw x sh from the lower-left corner; the last column and row are
// cut, and their UVs with them (the last, highest row shows the upper part
// of the texture).
void AddTiles(VertexBuffer& vb, Rect r, Rect uv, float sw, float sh, const TilePlan& plan) {
    if (plan.untiled) {
        vb.AddQuad(r, vb.vertexColor, uv);
        return;
    }
    const auto n = plan.columns;
    const auto m = plan.rows;
    if (n <= 0 || m <= 0) return;
    const float tw = r.width - static_cast<float>(n - 1) * sw;
    const float th = r.height - static_cast<float>(m - 1) * sh;
    for (int64_t i = 0; i < n; ++i) {
        const bool lastColumn = i == n - 1;
        for (int64_t j = 0; j < m; ++j) {
            const bool lastRow = j == m - 1;
            const Rect tile{r.x + static_cast<float>(i) * sw, r.y + static_cast<float>(j) * sh,
                            lastColumn ? tw : sw, lastRow ? th : sh};
            Rect tileUV = uv;
            if (lastColumn) tileUV.width = Lerp(uv.x, uv.xMax(), tw / sw) - uv.x;
            if (lastRow) {
                const float yMin = Lerp(uv.y, uv.yMax(), 1 - th / sh);
                tileUV.height = uv.yMax() - yMin;
                tileUV.y = yMin;
            }
            vb.AddQuad(tile, vb.vertexColor, tileUV);
        }
    }
}

// Borders keep their pixel size while they fit; below that they shrink in
// proportion (the first border's share of both) and the middle vanishes.
void GridLine(std::array<float, 4>& grid, float length, float first, float second) {
    if (length >= first + second) {
        grid = {0, first, length - second, length};
        return;
    }
    const float sum = first + second;
    const float share = sum != 0 ? Clamp01(first / sum) : 0;
    const float cut = length * share;
    grid = {0, cut, cut, length};
}

void NineSliceGrids(const VertexBuffer& vb, Rect g) {
    const float W = vb.textureSize.x;
    const float H = vb.textureSize.y;
    const Rect u = vb.uvRect;
    MapImage::gridTexX = {u.x, u.x + u.width * PartOf(g.x, W), u.x + u.width * PartOf(g.xMax(), W),
                          u.xMax()};
    MapImage::gridTexY = {u.y, u.y + u.height * PartOf(g.y, H),
                          u.y + u.height * PartOf(g.yMax(), H), u.yMax()};
    GridLine(MapImage::gridX, vb.contentRect.width, g.x, W - g.xMax());
    GridLine(MapImage::gridY, vb.contentRect.height, g.y, H - g.yMax());
}

struct Cell {
    Rect rect;
    Rect uv;
    int32_t tileBit;  // -1: never tiled
};

Cell CellAt(const VertexBuffer& vb, int32_t index) {
    const auto col = static_cast<size_t>(index % 3);
    const auto row = static_cast<size_t>(index / 3);
    const Rect c = vb.contentRect;
    const float x0 = c.x + MapImage::gridX[col], x1 = c.x + MapImage::gridX[col + 1];
    const float y0 = c.y + MapImage::gridY[row], y1 = c.y + MapImage::gridY[row + 1];
    const float u0 = MapImage::gridTexX[col], u1 = MapImage::gridTexX[col + 1];
    const float v0 = MapImage::gridTexY[row], v1 = MapImage::gridTexY[row + 1];
    return {{x0, y0, x1 - x0, y1 - y0},
            {u0, v0, u1 - u0, v1 - v0},
            MapImage::gridTileIndice[static_cast<size_t>(index)]};
}

// The middle parts repeat at the grid's middle size along the direction they
// stretch in (bits 0, 1: along x; 2, 3: along y; 4: both).
TilePlan CellPlan(const Cell& cell, Rect g, int32_t tiledBits, float& sw, float& sh) {
    sw = cell.rect.width;
    sh = cell.rect.height;
    if (cell.tileBit < 0 || (tiledBits & (1 << cell.tileBit)) == 0) return {true, 1, 1};
    if (cell.tileBit == 0 || cell.tileBit == 1 || cell.tileBit == 4) sw = g.width;
    if (cell.tileBit == 2 || cell.tileBit == 3 || cell.tileBit == 4) sh = g.height;
    return PlanTiles(cell.rect, sw, sh);
}

void TiledNineSlice(VertexBuffer& vb, Rect g, int32_t tiledBits, const std::string& name) {
    int64_t total = 0;
    for (int32_t i = 0; i < 9; ++i) {
        float sw = 0, sh = 0;
        total += CellPlan(CellAt(vb, i), g, tiledBits, sw, sh).vertices();
    }
    const bool stretched = total > kMaxVertices;
    if (stretched) WarnTooManyVertices(name);
    for (int32_t i = 0; i < 9; ++i) {
        const Cell cell = CellAt(vb, i);
        float sw = 0, sh = 0;
        const TilePlan plan =
            stretched ? TilePlan{true, 1, 1} : CellPlan(cell, g, tiledBits, sw, sh);
        AddTiles(vb, cell.rect, cell.uv, sw, sh, plan);
    }
    vb.AddTriangles(0);
}

// fillAmount: the horizontal fill's amount, or NaN for none.
void GridNineSlice(VertexBuffer& vb, const FillMesh* horizontalFill) {
    const Rect c = vb.contentRect;
    const Rect u = vb.uvRect;
    // A bar never reaches outside its own rectangle or texture region.
    const float amount = horizontalFill ? Clamp01(horizontalFill->amount) : 1;
    for (size_t row = 0; row < 4; ++row) {
        for (size_t col = 0; col < 4; ++col) {
            float x = MapImage::gridX[col];
            float uvx = MapImage::gridTexX[col];
            if (horizontalFill) {
                x = std::min(x, c.width * amount);
                uvx = std::min(u.x + u.width * amount, uvx);
            }
            vb.AddVert({c.x + x, c.y + MapImage::gridY[row], 0}, vb.vertexColor,
                       {uvx, MapImage::gridTexY[row]});
        }
    }
    vb.AddTriangles(MapImage::TRIANGLES_9_GRID, 0);
}

// The sampler repeats the region when it is a whole texture of its own;
// otherwise the tiles are cut from the region in the mesh.
void TiledTexture(VertexBuffer& vb, const NTexture* texture, const std::string& name) {
    const Rect c = vb.contentRect;
    const float regionW = vb.textureSize.x;
    const float regionH = vb.textureSize.y;
    const Orvel::Texture2D* native = texture ? texture->nativeTexture() : nullptr;
    if (texture && texture->root() == texture && native &&
        native->wrapMode() == Orvel::TextureWrapMode::Repeat) {
        Rect uv = texture->uvRect;
        if (regionW > 0) uv.width *= c.width / regionW;
        if (regionH > 0) uv.height *= c.height / regionH;
        vb.AddQuad(c, vb.vertexColor, uv);
    } else {
        TilePlan plan = PlanTiles(c, regionW, regionH);
        if (plan.vertices() > kMaxVertices) {
            WarnTooManyVertices(name);
            plan = {true, 1, 1};
        }
        AddTiles(vb, c, vb.uvRect, regionW, regionH, plan);
    }
    vb.AddTriangles(0);
}

// The sprite's outline stretched over the content rectangle.
void SpriteMesh(VertexBuffer& vb, const Orvel::Sprite& sprite, Vector2 imagePivot) {
    const Rect rect = sprite.rect();
    const Vector2 pixelPivot = sprite.pivot();
    const Vector3 bounds = sprite.bounds().size();
    const float w = vb.contentRect.width;
    const float h = vb.contentRect.height;
    const float offsetX = (imagePivot.x - pixelPivot.x / rect.width) * w;
    const float offsetY = (imagePivot.y - pixelPivot.y / rect.height) * h;
    const auto& points = sprite.vertices();
    const auto& uvs = sprite.uv();
    const int32_t start = vb.currentVertCount();
    for (size_t i = 0; i < points.size(); ++i) {
        const float x = w * PartOf(points[i].x, bounds.x) - offsetX;
        const float y = h * PartOf(points[i].y, bounds.y) - offsetY;
        vb.AddVert({x, y, 0}, vb.vertexColor, uvs[i]);
    }
    const auto& triangles = sprite.triangles();
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        vb.AddTriangle(start + triangles[i], start + triangles[i + 1], start + triangles[i + 2]);
}

}  // namespace

void MapImage::OnPopulateMesh(VertexBuffer& vb) {
    const FillMesh* fill = _fillMesh.get();
    const bool filled = fill && fill->method != FillMethod::None;
    if (isScale9Grid) {
        NineSliceGrids(vb, _scale9Grid);
        if (_tileGridIndice != 0)
            TiledNineSlice(vb, _scale9Grid, _tileGridIndice, GetName());
        else
            GridNineSlice(vb, filled && fill->method == FillMethod::Horizontal ? fill : nullptr);
        return;
    }
    if (filled) {
        _fillMesh->OnPopulateMesh(vb);
        return;
    }
    if (_scaleByTile) {
        TiledTexture(vb, texture(), GetName());
        return;
    }
    if (isUseSpriteMesh) {
        if (const Orvel::Sprite* sprite = curSprite.Get()) {
            SpriteMesh(vb, *sprite, pivot);
            return;
        }
    }
    DefaultQuad(vb);
}

}  // namespace MapUI
