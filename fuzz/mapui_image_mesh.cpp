// Builds an image's geometry from settings read out of each input: nine-slice
// grids, tile sizes and bits, fill methods, origins and amounts, sizes,
// pivots, region sizes and a sprite polygon, all as raw floats (NaN and
// infinities included). The mesh must stay valid: indices below the vertex
// count, at most 65535 vertices, finite positions when every length is
// finite. Warnings about over-large tilings are expected.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "mapui/FillMesh.h"
#include "mapui/MapImage.h"
#include "mapui/VertexBuffer.h"

using namespace Orvel;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "mapui_image_mesh: %s\n", what);
    std::abort();
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    float Float() {
        float v = 0;
        if (pos_ + sizeof v <= size_) std::memcpy(&v, data_ + pos_, sizeof v);
        pos_ += sizeof v;
        finite_ = finite_ && std::isfinite(v);
        return v;
    }
    // A length that stays finite and not too large for the checks of
    // finiteness (sums and products of lengths must not overflow).
    float Length() {
        const float v = Float();
        return std::isfinite(v) ? std::fmod(v, 1e6f) : v;
    }
    uint32_t Bits() {
        uint32_t v = 0;
        if (pos_ + sizeof v <= size_) std::memcpy(&v, data_ + pos_, sizeof v);
        pos_ += sizeof v;
        return v;
    }
    bool finite() const { return finite_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool finite_ = true;
};

void Check(const MapUI::VertexBuffer& vb, bool finite) {
    const auto count = vb.currentVertCount();
    if (count > 65535) Fail("more vertices than one mesh holds");
    if (vb.uvs.size() != vb.vertices.size() || vb.colors.size() != vb.vertices.size())
        Fail("channels of different lengths");
    if (vb.triangles.size() % 3 != 0) Fail("a partial triangle");
    for (int32_t index : vb.triangles)
        if (index < 0 || index >= count) Fail("an index outside the vertices");
    if (!finite) return;
    for (const auto& p : vb.vertices)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            Fail("a position that is not finite from finite settings");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Debug::SetOutputEnabled(false);
    Reader in(data, size);
    const uint32_t flags = in.Bits();
    auto* image = GameObject::Create("fuzz")->AddComponent<MapUI::MapImage>();
    image->isScale9Grid = flags & 1;
    image->_scaleByTile = flags & 2;
    image->isUseSpriteMesh = flags & 4;
    image->_tileGridIndice = static_cast<int32_t>(in.Bits());
    image->_scale9Grid = {in.Length(), in.Length(), in.Length(), in.Length()};
    image->pivot = {in.Length(), in.Length()};
    if (flags & 8) {
        image->SetFillAmount(in.Float());  // makes the fill; any amount: clamped when built
        image->SetFillMethod(static_cast<MapUI::FillMethod>(((flags >> 4) & 0xF) % 7));
        image->_fillMesh->origin = static_cast<int32_t>(in.Bits());
        image->_fillMesh->clockwise = flags & 0x100;
    }
    if (image->isUseSpriteMesh) {
        Texture2D* texture = Texture2D::Create(64, 64);
        Sprite* sprite = Sprite::Create(texture, {0, 0, 64, 64}, {0.5f, 0.5f});
        std::vector<Vector2> points;
        std::vector<uint16_t> triangles;
        for (uint32_t n = in.Bits() % 16; n > 0; --n) points.push_back({in.Float(), in.Float()});
        for (uint32_t n = in.Bits() % 24; n > 0; --n)
            triangles.push_back(static_cast<uint16_t>(in.Bits()));
        try {
            sprite->OverrideGeometry(points, triangles);
        } catch (const std::invalid_argument&) {
        }
        image->curSprite = sprite;
    }
    auto vb = MapUI::VertexBuffer::Begin();
    vb->contentRect = {in.Length(), in.Length(), in.Length(), in.Length()};
    vb->uvRect = {in.Length(), in.Length(), in.Length(), in.Length()};
    // The region's whole-pixel size, as the mesh holder gives it.
    vb->textureSize = {static_cast<float>(in.Bits() % 4096), static_cast<float>(in.Bits() % 4096)};
    image->OnPopulateMesh(*vb);
    Check(*vb, in.finite());
    MapUI::VertexBuffer::End(std::move(vb));
    Engine::Reset();
    return 0;
}
