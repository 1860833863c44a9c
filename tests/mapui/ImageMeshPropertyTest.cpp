/*
 * Builds 3000 random images, mixing nine-slice, tiling, sprite geometry and fills with ordinary
 * and extreme numbers, and checks that whatever mesh comes out is well formed. It predicts no
 * positions: indices must be in range, the arrays must match in length, and coordinates must be
 * finite. The result is then handed to the engine's own mesh, which must accept it without
 * throwing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "engine/render/Mesh.h"
#include "mapui/FillMesh.h"
#include "mapui/MapImage.h"
#include "mapui/VertexBuffer.h"

using MapUI::FillMethod;
using MapUI::MapImage;
using MapUI::VertexBuffer;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class ImageMeshPropertyTest : public EngineTest {
protected:
    // The fixed seed makes a run repeatable, so a trial number from a failure message leads back
    // to the same input. Adding or removing a draw anywhere shifts the values of later trials.
    std::mt19937 rng{20251227};

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool Coin() { return Pick(2) == 0; }

    float Amount() {
        // About a third of the draws come from this list. The argument of the inner Pick must
        // equal the list's length, or entries are missed or read past the end.
        const float odd[] = {kNaN, kInf, -kInf, 0, -0.3f, 1e30f, -1e30f, 1, 0.5f};
        return Pick(3) == 0 ? odd[Pick(9)] : Uniform(0, 1);
    }
    // Sizes, borders and tile sizes: mostly ordinary, sometimes 0, negative,
    // tiny or huge.
    float Length(float typical) {
        // Four of the eight outcomes reach the default, so half the lengths are ordinary and each
        // special case has a chance of one in eight.
        switch (Pick(8)) {
            case 0:
                return 0;
            case 1:
                return -Uniform(0, typical);
            case 2:
                return 1e-3f;
            case 3:
                return 1e6f;
            default:
                return Uniform(0, typical);
        }
    }
    float TileLength() {
        const float odd[] = {0, -4, kNaN, 1e-3f, 0.5f};
        return Pick(3) == 0 ? odd[Pick(5)] : Uniform(1, 64);
    }

    Orvel::Sprite* PolygonSprite(Orvel::Texture2D* texture) {
        const float w = Uniform(1, 64), h = Uniform(1, 64);
        Orvel::Sprite* sprite =
            Orvel::Sprite::Create(texture, {0, 0, w, h}, {Uniform(-1, 2), Uniform(-1, 2)});
        std::vector<Orvel::Vector2> points{{0, 0}, {w, 0}, {0, h}};
        // One valid triangle comes first. Each added point then brings a triangle that uses it and
        // two points picked from those present, so indices stay in range, though a triangle may
        // repeat a point and have no area. At most 19 points are added, 22 in total.
        std::vector<uint16_t> triangles{0, 1, 2};
        for (int i = Pick(20); i > 0; --i) {
            points.push_back({Uniform(0, w), Uniform(0, h)});
            const auto n = static_cast<int>(points.size());
            triangles.insert(triangles.end(),
                             {static_cast<uint16_t>(Pick(n)), static_cast<uint16_t>(Pick(n)),
                              static_cast<uint16_t>(n - 1)});
        }
        sprite->OverrideGeometry(points, triangles);
        return sprite;
    }
};

TEST_F(ImageMeshPropertyTest, AnyImageGeometryIsAValidMeshWithFinitePositions) {
    Orvel::Texture2D* texture = Orvel::Texture2D::Create(64, 64, "atlas");
    Orvel::Mesh* upload = Orvel::Mesh::Create("upload");
    for (int trial = 0; trial < 3000; ++trial) {
        MapImage* image = Orvel::GameObject::Create("image")->AddComponent<MapImage>();
        image->isScale9Grid = Pick(3) == 0;
        image->_scale9Grid = {Length(40), Length(40), Length(40), Length(40)};
        image->_scaleByTile = Coin();
        image->_tileGridIndice = Coin() ? 0 : static_cast<int32_t>(rng());
        image->isUseSpriteMesh = Coin();
        if (image->isUseSpriteMesh) image->curSprite = PolygonSprite(texture);
        if (Coin()) {
            image->SetFillMethod(static_cast<FillMethod>(Pick(7)));
            image->SetFillAmount(Amount());
            // The origin ranges from -1 to 4, so values on both sides of 0 to 3 are tried as well.
            image->_fillMesh->origin = Pick(6) - 1;
            image->_fillMesh->clockwise = Coin();
        }
        image->pivot = {Uniform(-1, 2), Uniform(-1, 2)};

        auto vb = VertexBuffer::Begin();
        const float w = Length(300), h = Length(300);
        // The rectangle is placed so that the pivot falls on (0, 0): a width of 300 with pivot 0.5
        // starts at -150.
        vb->contentRect = {-w * image->pivot.x, -h * image->pivot.y, w, h};
        vb->uvRect = {Uniform(0, 1), Uniform(0, 1), Uniform(0, 1), Uniform(0, 1)};
        vb->textureSize = {std::floor(TileLength()), std::floor(TileLength())};
        // The negated comparison is true for NaN as well as for negatives, which a plain "less
        // than 0" would miss. So NaN and -4 both become 0, and floor has already turned 0.5 into
        // 0.
        if (!(vb->textureSize.x >= 0)) vb->textureSize.x = 0;
        if (!(vb->textureSize.y >= 0)) vb->textureSize.y = 0;
        vb->vertexColor = {1, 2, 3, 4};
        image->OnPopulateMesh(*vb);

        std::ostringstream what;
        // The inputs are spelled out so that a failed check below shows the combination that
        // caused it.
        what << "trial " << trial << ": nine-slice " << image->isScale9Grid << " tile "
             << image->_scaleByTile << " bits " << image->_tileGridIndice << " sprite mesh "
             << image->isUseSpriteMesh << " size " << w << " x " << h << " region "
             << vb->textureSize.x << " x " << vb->textureSize.y;
        SCOPED_TRACE(what.str());
        const auto count = vb->currentVertCount();
        ASSERT_LE(count, 65535);
        ASSERT_EQ(vb->uvs.size(), vb->vertices.size());
        ASSERT_EQ(vb->colors.size(), vb->vertices.size());
        ASSERT_EQ(vb->triangles.size() % 3, 0u);
        for (int32_t index : vb->triangles) {
            ASSERT_GE(index, 0);
            ASSERT_LT(index, count);
        }
        for (size_t i = 0; i < vb->vertices.size(); ++i) {
            const auto& p = vb->vertices[i];
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                << "vertex " << i;
            ASSERT_TRUE(std::isfinite(vb->uvs[i].x) && std::isfinite(vb->uvs[i].y)) << "uv " << i;
        }
        // The engine's mesh takes it as it stands.
        upload->Clear();
        // The vertices go in before the triangles, whose indices refer to them. The one upload
        // mesh is reused, so it was cleared of the previous trial's data first.
        ASSERT_NO_THROW(upload->SetVertices(vb->vertices));
        ASSERT_NO_THROW(upload->SetTriangles(vb->triangles, 0));
        VertexBuffer::End(std::move(vb));
        // Destroying the object at once keeps thousands of images from piling up during the loop.
        Orvel::Object::DestroyImmediate(image->gameObject());
    }
}

}  // namespace
