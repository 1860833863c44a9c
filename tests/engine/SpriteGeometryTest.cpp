/*
 * Tests the mesh a sprite is drawn with, and the parser for sprite lists that may carry such a
 * mesh. Polygon points are given in pixels; the sprite turns them into positions relative to its
 * pivot, in world units, and into texture coordinates as fractions of the texture size. A polygon
 * that breaks a rule is refused with an exception and the sprite keeps its earlier mesh. The list
 * parser applies the same geometry rules while reading, so a bad polygon is reported together with
 * the sprite's name.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "engine/addressables/SpriteList.h"

using Orvel::Sprite;
using Orvel::Vector2;

namespace {

class SpriteGeometryTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The sides differ, so mixing up width and height in the texture coordinates would show: x
        // is divided by 64 and y by 32.
        texture = Orvel::Texture2D::Create(64, 32, "atlas");
    }
    Orvel::Texture2D* texture = nullptr;
};

TEST_F(SpriteGeometryTest, APlainSpriteIsAQuadOfItsRectAroundThePivot) {
    Sprite* sprite = Sprite::Create(texture, {16, 8, 32, 16}, {0.25f, 0.5f}, 16);
    // Corners lower-left, upper-left, upper-right, lower-right in units of
    // 16 pixels from the pivot (8, 8).
    EXPECT_EQ(sprite->vertices(),
              (std::vector<Vector2>{{-0.5f, -0.5f}, {-0.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, -0.5f}}));
    EXPECT_EQ(sprite->triangles(), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    // The rect spans x 16 to 48 and y 8 to 24, which gives 16/64 = 0.25 to 48/64 = 0.75 across and
    // 8/32 = 0.25 to 24/32 = 0.75 up.
    EXPECT_EQ(sprite->uv(), (std::vector<Vector2>{
                                {0.25f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.25f}}));
    EXPECT_EQ(sprite->bounds().size(), (Orvel::Vector3{2, 1, 0}));
    // The centre is not at zero because the pivot lies off the middle: x runs from -0.5 to 1.5, so
    // its middle is 0.5.
    EXPECT_EQ(sprite->bounds().center, (Orvel::Vector3{0.5f, 0, 0}));
}

TEST_F(SpriteGeometryTest, APolygonReplacesTheQuad) {
    // No scale is passed, and the expected values show the default of 100 pixels per unit. The
    // pivot is at pixel (20, 10), so the point (10, 0) becomes (-10/100, -10/100) = (-0.1, -0.1).
    Sprite* sprite = Sprite::Create(texture, {0, 0, 40, 20}, {0.5f, 0.5f});
    const Vector2 points[] = {{10, 0}, {30, 0}, {20, 20}};
    // The order differs from 0, 1, 2 so that the test notices if the indices are sorted or rebuilt
    // instead of kept.
    const uint16_t triangles[] = {0, 2, 1};
    sprite->OverrideGeometry(points, triangles);
    EXPECT_EQ(sprite->vertices(), (std::vector<Vector2>{{-0.1f, -0.1f}, {0.1f, -0.1f}, {0, 0.1f}}));
    EXPECT_EQ(sprite->triangles(), (std::vector<uint16_t>{0, 2, 1}));
    EXPECT_EQ(sprite->uv(),
              (std::vector<Vector2>{{10.0f / 64, 0}, {30.0f / 64, 0}, {20.0f / 64, 20.0f / 32}}));
    // Compared with a tolerance, since the size comes from float arithmetic on values such as 0.1
    // that have no exact binary form.
    EXPECT_NEAR(sprite->bounds().size().x, 0.2f, 1e-6);
    EXPECT_NEAR(sprite->bounds().size().y, 0.2f, 1e-6);
}

TEST_F(SpriteGeometryTest, BadPolygonsAreRefusedAndTheOldMeshStays) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Vector2> points;
        std::vector<uint16_t> triangles;
        const char* error;
    };
    // Each case breaks one rule and keeps the others, so the expected message can come from that
    // rule alone. The sprite is 40 wide, which puts x = 41 just outside, and three points allow
    // the indices 0 to 2, which makes 3 the first bad one. NaN has its own case because every
    // ordering comparison with it is false, so a test for "too small or too large" would let it
    // pass.
    const Case cases[] = {
        {"two points", {{0, 0}, {1, 1}}, {0, 1, 0}, "3 to 65535 points"},
        {"no triangles", {{0, 0}, {1, 0}, {0, 1}}, {}, "positive multiple of 3"},
        {"ragged triangles", {{0, 0}, {1, 0}, {0, 1}}, {0, 1}, "positive multiple of 3"},
        {"outside", {{0, 0}, {41, 0}, {0, 1}}, {0, 1, 2}, "outside the sprite's rect"},
        {"NaN", {{0, 0}, {nan, 0}, {0, 1}}, {0, 1, 2}, "outside the sprite's rect"},
        {"a line", {{0, 0}, {10, 0}, {20, 0}}, {0, 1, 2}, "span no area"},
        {"index past the points", {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 3}, "names no point"},
    };
    Sprite* sprite = Sprite::Create(texture, {0, 0, 40, 20}, {0.5f, 0.5f});
    // A copy, not a reference, so that it still holds the old points if a refused call were to
    // change the sprite.
    const auto before = sprite->vertices();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            sprite->OverrideGeometry(c.points, c.triangles);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        EXPECT_EQ(sprite->vertices(), before);
    }
}

// Parsing needs neither a texture nor a running engine, hence a plain TEST without the fixture.
// Empty vertices mark a sprite that has no polygon of its own.
TEST(SpriteListTest, ReadsRectsAndOptionalPolygons) {
    const auto list = Orvel::AddressableAssets::ParseSpriteList(R"({"sprites": [
        {"name": "plain", "x": 1, "y": 2, "width": 3, "height": 4},
        {"name": "shape", "x": 0, "y": 0, "width": 8, "height": 8,
         "vertices": [[0, 0], [8, 0], [4, 8]], "triangles": [0, 2, 1]}]})");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "plain");
    EXPECT_EQ(list[0].rect, (Orvel::Rect{1, 2, 3, 4}));
    EXPECT_TRUE(list[0].vertices.empty());
    EXPECT_EQ(list[1].vertices, (std::vector<Vector2>{{0, 0}, {8, 0}, {4, 8}}));
    EXPECT_EQ(list[1].triangles, (std::vector<uint16_t>{0, 2, 1}));
}

TEST(SpriteListTest, RefusesBrokenListsWithTheReason) {
    // The indices -2 and 70000 are whole, but do not fit uint16_t; a bare cast would turn them
    // into 65534 and 4464, so they must be refused before conversion. The last case has x = 9 in a
    // sprite 8 wide, and its message passes on the text of the geometry check behind the sprite's
    // name.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"[]", "sprite list is malformed"},
        {R"({"sprites": [{"x": 0}]})", "a sprite has no name"},
        {R"({"sprites": [{"name": "a", "x": 0, "y": 0, "width": 1}]})",
         "needs a number \"height\""},
        {R"({"sprites": [{"name": "a", "x": 0, "y": 0, "width": 8, "height": 8, "vertices": [[0, 0]]}]})",
         "both \"vertices\" and \"triangles\""},
        {R"({"sprites": [{"name": "a", "x": 0, "y": 0, "width": 8, "height": 8,
             "vertices": [[0, 0], [8, 0], [4]], "triangles": [0, 1, 2]}]})",
         "not two numbers"},
        {R"({"sprites": [{"name": "a", "x": 0, "y": 0, "width": 8, "height": 8,
             "vertices": [[0, 0], [8, 0], [4, 8]], "triangles": [0, 1, -2]}]})",
         "not a whole number"},
        {R"({"sprites": [{"name": "a", "x": 0, "y": 0, "width": 8, "height": 8,
             "vertices": [[0, 0], [8, 0], [4, 8]], "triangles": [0, 1, 70000]}]})",
         "not a whole number"},
        {R"({"sprites": [{"name": "a", "x": 0, "y": 0, "width": 8, "height": 8,
             "vertices": [[0, 0], [9, 0], [4, 8]], "triangles": [0, 1, 2]}]})",
         "the sprite 'a': Sprite::OverrideGeometry: the point (9"},
    };
    for (const auto& c : cases) {
        try {
            Orvel::AddressableAssets::ParseSpriteList(c.text);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
