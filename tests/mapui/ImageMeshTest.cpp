/*
 * Checks the geometry that MapImage writes for a widget: positions, UVs, triangle indices and
 * colours for plain, nine-slice, tiled, filled and sprite-mesh images. ImageMeshTest works without
 * a manager or frames: a test fills in the buffer's content rectangle, UV rectangle and texture
 * size, calls OnPopulateMesh and compares the buffer's arrays with worked-out values.
 * TiledImageTest goes the long way, through the manager and a frame, and reads the finished mesh
 * from the MeshFilter. The grid lines gridX and gridY are static, shared by all images, so they
 * are read straight after the build that set them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "engine/render/MeshFilter.h"
#include "mapui/FillMesh.h"
#include "mapui/MapImage.h"
#include "mapui/MapUIFixture.h"
#include "mapui/MeshExpect.h"
#include "mapui/NGraphics.h"
#include "mapui/NTexture.h"
#include "mapui/VertexBuffer.h"

using MapUI::FillMethod;
using MapUI::MapImage;
using MapUI::VertexBuffer;
using MeshExpect::ExpectVerts;
using MeshExpect::Vert;
using Orvel::Color32;
using Orvel::Rect;

namespace {

// The four channels all differ, so a swapped channel or a dropped alpha makes the colour check
// fail.
constexpr Color32 kColor{255, 128, 0, 200};

// The image's geometry on a buffer alone, as the mesh holder prepares it.
class ImageMeshTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The object's name matters: the warning about too many vertices quotes it, and a test
        // below compares the full text.
        image = Orvel::GameObject::Create("bar")->AddComponent<MapImage>();
        vb = VertexBuffer::Begin();
        vb->vertexColor = kColor;
    }
    void TearDown() override {
        // The buffer is given back by move, leaving vb null, while the engine is still up; the
        // base tear-down must come last.
        VertexBuffer::End(std::move(vb));
        EngineTest::TearDown();
    }
    // A 30 x 30 region with borders of 10; uv: where it lies in its atlas.
    void NineSlice(Rect content, Rect uv = {0, 0, 1, 1}) {
        // The grid is the middle cell as x, y, width, height, so the right border is what remains
        // of the region: 30 - 10 - 10 = 10.
        image->isScale9Grid = true;
        image->_scale9Grid = {10, 10, 10, 10};
        Prepare(content, uv, 30, 30);
    }
    // Sets the inputs only. Neither this nor Build empties the output arrays, so a test that
    // builds more than once clears them itself.
    void Prepare(Rect content, Rect uv, float regionW, float regionH) {
        vb->contentRect = content;
        vb->uvRect = uv;
        vb->textureSize = {regionW, regionH};
    }
    void Build() { image->OnPopulateMesh(*vb); }
    // The log gathers entries over the whole test, so a later count includes the warnings of
    // earlier builds.
    std::vector<std::string> Warnings() const {
        std::vector<std::string> found;
        for (const auto& e : log.entries())
            if (e.type == Orvel::LogType::Warning) found.push_back(e.message);
        return found;
    }

    MapImage* image = nullptr;
    std::unique_ptr<VertexBuffer> vb;
};

// Copies the static index table into a vector, the type of the buffer's triangles, so the two can
// be compared directly.
std::vector<int32_t> Table9() {
    return {MapImage::TRIANGLES_9_GRID.begin(), MapImage::TRIANGLES_9_GRID.end()};
}

TEST_F(ImageMeshTest, PlainImageIsOneQuadWithTheRegionsUvRect) {
    Prepare({-50, -20, 100, 40}, {0.25f, 0.5f, 0.5f, 0.25f}, 60, 30);
    Build();
    // A plain quad runs top left, bottom left, bottom right, top right. V grows upwards: the top
    // edge has 0.5 + 0.25 = 0.75.
    ExpectVerts(*vb, {{-50, 20, 0.25f, 0.75f},
                      {-50, -20, 0.25f, 0.5f},
                      {50, -20, 0.75f, 0.5f},
                      {50, 20, 0.75f, 0.75f}});
    EXPECT_EQ(vb->currentVertCount(), 4);
    EXPECT_EQ(vb->triangles, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    MeshExpect::ExpectAllColors(*vb, kColor);
}

TEST_F(ImageMeshTest, NineSliceKeepsBorderPixelsWhenTheyFit) {
    // The region lies at (30, 60) of a 120 x 120 atlas.
    NineSlice({-50, -20, 100, 40}, {0.25f, 0.5f, 0.25f, 0.25f});
    Build();
    // Grid lines are offsets inside the content rectangle, not positions: the third is 100 - 10 =
    // 90, and adding the left edge of -50 gives the vertex at 40.
    EXPECT_EQ(MapImage::gridX, (std::array<float, 4>{0, 10, 90, 100}));
    EXPECT_EQ(MapImage::gridY, (std::array<float, 4>{0, 10, 30, 40}));
    // The region's 30 pixels span 0.25 of the atlas, so a border of 10 pixels takes 0.25 / 3,
    // however wide the image is drawn.
    const float us[] = {0.25f, 0.25f + 0.25f / 3, 0.25f + 0.5f / 3, 0.5f};
    const float vs[] = {0.5f, 0.5f + 0.25f / 3, 0.5f + 0.5f / 3, 0.75f};
    const float xs[] = {-50, -40, 40, 50};
    const float ys[] = {-20, -10, 10, 20};
    std::vector<Vert> want;
    // Sixteen shared vertices, row by row from the bottom and left to right, so the index is 4 *
    // row + col. The fixed triangle table relies on this order.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) want.push_back({xs[col], ys[row], us[col], vs[row]});
    ASSERT_EQ(vb->currentVertCount(), 16);
    ExpectVerts(*vb, want);
    EXPECT_EQ(vb->triangles, Table9());
    MeshExpect::ExpectAllColors(*vb, kColor);
}

TEST_F(ImageMeshTest, NineSliceNarrowerThanItsBordersShrinksThemAndDropsTheMiddle) {
    NineSlice({-6, -20, 12, 40});
    Build();
    // The borders need 20 but only 12 is there, so each gets 12 * 10 / 20 = 6. The inner lines
    // meet and the middle has no width; the height of 40 still fits both borders.
    EXPECT_EQ(MapImage::gridX, (std::array<float, 4>{0, 6, 6, 12}));
    EXPECT_EQ(MapImage::gridY, (std::array<float, 4>{0, 10, 30, 40}));
    // Only the lowest row is listed. The inner vertices share x = 0 but keep u at 1/3 and 2/3, so
    // each border is squeezed whole instead of being cut.
    ExpectVerts(*vb,
                {{-6, -20, 0, 0}, {0, -20, 1.0f / 3, 0}, {0, -20, 2.0f / 3, 0}, {6, -20, 1, 0}});
}

TEST_F(ImageMeshTest, ShrinkRuleSharesByTheBordersAndNeverDividesByZero) {
    struct Case {
        Rect grid;  // in a 30 x 30 region
        float width;
        std::array<float, 4> gridX;
    };
    // The left line is width * left / (left + right). In the second row the borders are 5 and 30 -
    // 5 - 10 = 15, giving 10 * 5 / 20 = 2.5. With no borders, a width of -4 is still below their
    // sum of 0, which is where such a share would become 0 / 0.
    const Case cases[] = {
        {{10, 10, 10, 10}, 12, {0, 6, 6, 12}},       // 10 : 10
        {{5, 10, 10, 10}, 10, {0, 2.5f, 2.5f, 10}},  // 5 : 15
        {{10, 10, 20, 10}, 6, {0, 6, 6, 6}},         // no right border: all to the left
        {{0, 10, 20, 10}, 6, {0, 0, 0, 6}},          // no left border
        {{0, 10, 30, 10}, -4, {0, 0, 0, -4}},        // no borders at all
        {{10, 10, 10, 10}, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("grid x " + std::to_string(c.grid.x) + " width " +
                     std::to_string(c.grid.width) + " drawn " + std::to_string(c.width));
        // Emptied so that the check for finite positions below sees this case's vertices and none
        // from the case before.
        vb->vertices.clear(), vb->uvs.clear(), vb->colors.clear(), vb->triangles.clear();
        image->isScale9Grid = true;
        image->_scale9Grid = c.grid;
        Prepare({0, 0, c.width, 40}, {0, 0, 1, 1}, 30, 30);
        Build();
        EXPECT_EQ(MapImage::gridX, c.gridX);
        for (const auto& p : vb->vertices) EXPECT_TRUE(std::isfinite(p.x));
    }
}

TEST_F(ImageMeshTest, HorizontalFillOfANineSliceCollapsesVerticesPastTheAmount) {
    NineSlice({-50, -20, 100, 40});
    image->SetFillMethod(FillMethod::Horizontal);
    image->SetFillAmount(0.5f);
    Build();
    // Columns at -50, -40, 0, 0; u at 0, 1/3, 0.5, 0.5.
    const float xs[] = {-50, -40, 0, 0};
    // The cut lies at -50 + 100 * 0.5 = 0, halfway through the middle cell that runs from -40 to
    // 40, so u there is halfway between 1/3 and 2/3. Both columns beyond the cut take this same
    // position and u.
    const float us[] = {0, 1.0f / 3, 0.5f, 0.5f};
    const float ys[] = {-20, -10, 10, 20};
    const float vs[] = {0, 1.0f / 3, 2.0f / 3, 1};
    std::vector<Vert> want;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) want.push_back({xs[col], ys[row], us[col], vs[row]});
    ExpectVerts(*vb, want);
    // The index table does not change with the amount: cells past the cut stay in the mesh as
    // triangles without area.
    EXPECT_EQ(vb->triangles, Table9());
}

TEST_F(ImageMeshTest, HorizontalFillOfANineSliceStaysInsideItsRectangleForAnyAmount) {
    NineSlice({-50, -20, 100, 40});
    image->SetFillMethod(FillMethod::Horizontal);
    // Amounts below 0, above 1 and NaN. Unclamped, they would put the cut outside the rectangle or
    // spread NaN into the positions.
    for (float amount : {-0.5f, -1e30f, 2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        vb->vertices.clear(), vb->uvs.clear(), vb->colors.clear(), vb->triangles.clear();
        image->SetFillAmount(amount);
        Build();
        for (size_t i = 0; i < vb->vertices.size(); ++i) {
            // Every comparison with NaN is false, so a NaN position or UV fails these bounds too.
            EXPECT_GE(vb->vertices[i].x, -50) << amount;
            EXPECT_LE(vb->vertices[i].x, 50) << amount;
            EXPECT_GE(vb->uvs[i].x, 0) << amount;
            EXPECT_LE(vb->uvs[i].x, 1) << amount;
        }
    }
}

TEST_F(ImageMeshTest, OtherFillMethodsLeaveANineSliceWhole) {
    NineSlice({-50, -20, 100, 40});
    image->SetFillMethod(FillMethod::Radial360);
    image->SetFillAmount(0.1f);
    Build();
    ASSERT_EQ(vb->currentVertCount(), 16);
    // Vertex 3 is the right end of the lowest row. A horizontal cut at 0.1 would have pulled it in
    // to -40.
    EXPECT_EQ(vb->vertices[3].x, 50.0f);
}

TEST_F(ImageMeshTest, TiledNineSliceRepeatsTheBottomMiddleAtItsPixelWidth) {
    NineSlice({-22.5f, -15, 45, 30});
    // A bit mask of the cells to tile: 16 is the centre, and 31 adds up the five cells that are
    // not corners.
    image->_tileGridIndice = 1;  // the middle of the lowest row
    Build();
    // Cell 0, then cell 1 in three tiles (10, 10 and the 5 left), then the
    // seven other cells as single quads.
    ASSERT_EQ(vb->currentVertCount(), 4 + 12 + 7 * 4);
    const float third = 1.0f / 3;
    // With tiling, each quad has four vertices of its own, because neighbours meet at one position
    // with different UVs: x = -2.5 ends one tile at u = 2/3 and starts the next at 1/3. The cut
    // tile is 5 of 10 wide, so its u ends at 1/3 + 1/3 * 5 / 10 = 0.5.
    ExpectVerts(*vb, {{-22.5f, -5, 0, third},
                      {-22.5f, -15, 0, 0},
                      {-12.5f, -15, third, 0},
                      {-12.5f, -5, third, third},
                      {-12.5f, -5, third, third},
                      {-12.5f, -15, third, 0},
                      {-2.5f, -15, 2 * third, 0},
                      {-2.5f, -5, 2 * third, third},
                      {-2.5f, -5, third, third},
                      {-2.5f, -15, third, 0},
                      {7.5f, -15, 2 * third, 0},
                      {7.5f, -5, 2 * third, third},
                      // the cut tile shows the first half of the band
                      {7.5f, -5, third, third},
                      {7.5f, -15, third, 0},
                      {12.5f, -15, 0.5f, 0},
                      {12.5f, -5, 0.5f, third}});
    // Eleven quads: one corner, three tiles and seven other cells.
    EXPECT_EQ(vb->triangles, MeshExpect::QuadTriangles(11));
    MeshExpect::ExpectAllColors(*vb, kColor);
}

TEST_F(ImageMeshTest, TiledNineSliceCellsCoverExactlyTheUntiledCellsWithUprightBands) {
    NineSlice({-50, -20, 100, 40});
    // All five cells are tiled. The middle is 80 x 20 in tiles of 10, hence 8 across and 2 up.
    image->_tileGridIndice = 31;
    Build();
    // Corners 4 quads; bottom and top middles 8 tiles each; left and right
    // middles 2 each; centre 8 x 2.
    ASSERT_EQ(vb->currentVertCount(), (4 + 8 + 8 + 2 + 2 + 16) * 4);
    const float xs[] = {-50, -40, 40, 50};
    const float ys[] = {-20, -10, 10, 20};
    for (size_t q = 0; q < vb->vertices.size(); q += 4) {
        // Vertices q and q + 2 are the top left and bottom right corners, which together fix the
        // quad's rectangle.
        const auto& top = vb->vertices[q];
        const auto& bottom = vb->vertices[q + 2];
        // Which cell the quad lies in: none straddles a grid line.
        int col = 0, row = 0;
        while (col < 2 && top.x >= xs[col + 1] - 1e-4f) ++col;
        while (row < 2 && bottom.y >= ys[row + 1] - 1e-4f) ++row;
        // The cell was chosen by the quad's left and lower edges; now the right and upper edges
        // must not pass its far lines. The 1e-4 allows for rounding where tile positions are
        // summed up.
        EXPECT_LE(bottom.x, xs[col + 1] + 1e-4f) << "quad " << q / 4;
        EXPECT_LE(top.y, ys[row + 1] + 1e-4f) << "quad " << q / 4;
        // Vertex q + 1 is the bottom left corner. A band drawn upside down would keep its
        // positions and show only in this comparison.
        EXPECT_GT(vb->uvs[q].y, vb->uvs[q + 1].y) << "the upper edge shows the upper texture";
        EXPECT_GT(vb->uvs[q + 2].x, vb->uvs[q + 1].x) << "the right edge shows the right texture";
    }
    EXPECT_EQ(vb->triangles.size(), vb->vertices.size() / 4 * 6);
}

TEST_F(ImageMeshTest, TextureTiling100By50With40By40Tiles) {
    // 100 / 40 gives columns of 40, 40 and 20, and 50 / 40 gives rows of 40 and 10: six quads. The
    // cut column ends at u = 0.5 + 0.25 * 20 / 40 = 0.625, and the cut row starts at v = 0.6875,
    // not at 0.5.
    image->_scaleByTile = true;
    Prepare({-50, -25, 100, 50}, {0.5f, 0.5f, 0.25f, 0.25f}, 40, 40);
    Build();
    // Columns outer, rows inner; the last column's UV ends halfway, the last
    // row shows the upper quarter.
    const float vCut = 0.5f + 0.25f * 0.75f;
    ExpectVerts(*vb, {{-50, 15, 0.5f, 0.75f},  {-50, -25, 0.5f, 0.5f},  {-10, -25, 0.75f, 0.5f},
                      {-10, 15, 0.75f, 0.75f}, {-50, 25, 0.5f, 0.75f},  {-50, 15, 0.5f, vCut},
                      {-10, 15, 0.75f, vCut},  {-10, 25, 0.75f, 0.75f}, {-10, 15, 0.5f, 0.75f},
                      {-10, -25, 0.5f, 0.5f},  {30, -25, 0.75f, 0.5f},  {30, 15, 0.75f, 0.75f},
                      {-10, 25, 0.5f, 0.75f},  {-10, 15, 0.5f, vCut},   {30, 15, 0.75f, vCut},
                      {30, 25, 0.75f, 0.75f},  {30, 15, 0.5f, 0.75f},   {30, -25, 0.5f, 0.5f},
                      {50, -25, 0.625f, 0.5f}, {50, 15, 0.625f, 0.75f}, {30, 25, 0.5f, 0.75f},
                      {30, 15, 0.5f, vCut},    {50, 15, 0.625f, vCut},  {50, 25, 0.625f, 0.75f}});
    EXPECT_EQ(vb->currentVertCount(), 24);
    EXPECT_EQ(vb->triangles, MeshExpect::QuadTriangles(6));
}

// Whole images, built by the rebuild pass: which wrapper the image has
// decides between the sampler and the mesh.
class TiledImageTest : public MapUITest {
protected:
    // Needs MakeManager first, since world_ and manager_ are null until then. Sprite, tiling flag
    // and size are set before the image joins the container, so its first rebuild already has
    // them.
    MapImage* TiledImage(const std::string& name, Orvel::Sprite* sprite) {
        MapImage* image = Image(world_, name);
        image->curSprite = sprite;
        image->_scaleByTile = true;
        image->size = {100, 50};
        manager_->RootContainerAddChild(image);
        return image;
    }
    // The mesh is written by the rebuild pass, so read it after Frame.
    static const Orvel::Mesh& MeshOf(MapImage* image) {
        return *image->gameObject()->GetComponent<Orvel::MeshFilter>()->sharedMesh();
    }
};

TEST_F(TiledImageTest, RepeatWrappedOwnTextureRepeatsThroughTheSampler) {
    MakeManager();
    Orvel::Texture2D* texture = Orvel::Texture2D::Create(40, 40, "tile");
    texture->SetWrapMode(Orvel::TextureWrapMode::Repeat);
    MapImage* image = TiledImage("tile", SpriteOf(texture, {0, 0, 40, 40}));
    Frame();
    const Orvel::Mesh& mesh = MeshOf(image);
    ASSERT_EQ(mesh.vertexCount(), 4);
    // One quad whose UVs run past 1: 100 / 40 = 2.5 repeats across and 50 / 40 = 1.25 up, starting
    // at the bottom left.
    const Orvel::Vector2 uv[] = {{0, 1.25f}, {0, 0}, {2.5f, 0}, {2.5f, 1.25f}};
    const Orvel::Vector3 at[] = {{-50, 25, 0}, {-50, -25, 0}, {50, -25, 0}, {50, 25, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(mesh.uv()[i].x, uv[i].x, 1e-5) << i;
        EXPECT_NEAR(mesh.uv()[i].y, uv[i].y, 1e-5) << i;
        EXPECT_EQ(mesh.vertices()[i], at[i]) << i;
    }
    EXPECT_EQ(mesh.GetTriangles(0), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
}

TEST_F(TiledImageTest, ClampedOrSharedTexturesTileInTheMesh) {
    MakeManager();
    Orvel::Texture2D* texture = Atlas(80, 40);
    // Atlas makes a clamped texture. With Repeat set, both images meet the wrap condition and
    // differ only in whether their wrapper is the root.
    texture->SetWrapMode(Orvel::TextureWrapMode::Repeat);
    // Made first on purpose: the first wrapper asked for on a texture becomes its root.
    MapImage* root = TiledImage("root", SpriteOf(texture, {0, 0, 40, 40}));
    // Not the root wrapper: the sampler would repeat the whole atlas.
    MapImage* shared = TiledImage("shared", SpriteOf(texture, {40, 0, 40, 40}));
    Frame();
    EXPECT_EQ(MeshOf(root).vertexCount(), 4);
    EXPECT_EQ(MeshOf(shared).vertexCount(), 24);

    texture->SetWrapMode(Orvel::TextureWrapMode::Clamp);
    root->graphics->SetMeshDirty();
    // A new height makes it a real change of size, yet 50.5 / 40 still gives two rows: 3 * 2 * 4 =
    // 24 vertices.
    root->SetImageSize(100, 50.5f);
    Frame();
    EXPECT_EQ(MeshOf(root).vertexCount(), 24);
}

TEST_F(ImageMeshTest, UnusableTileSizesDrawOneUntiledQuad) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only the tile width is bad; the height of 40 is usable. NaN has its own turn because a check
    // such as tile <= 0 is false for it.
    for (float tile : {0.0f, -10.0f, nan}) {
        SCOPED_TRACE(tile);
        vb->vertices.clear(), vb->uvs.clear(), vb->colors.clear(), vb->triangles.clear();
        image->_scaleByTile = true;
        Prepare({-50, -25, 100, 50}, {0, 0, 1, 1}, tile, 40);
        Build();
        ExpectVerts(*vb, {{-50, 25, 0, 1}, {-50, -25, 0, 0}, {50, -25, 1, 0}, {50, 25, 1, 1}});
        EXPECT_EQ(vb->currentVertCount(), 4);
    }
    // A nine-slice whose middle has no size tiles its middle cells as
    // single quads.
    vb->vertices.clear(), vb->uvs.clear(), vb->colors.clear(), vb->triangles.clear();
    // The image is the one used in the loop, so its tiling flag has to be switched off for the
    // nine-slice part.
    image->_scaleByTile = false;
    image->isScale9Grid = true;
    // Borders of 15 on both sides use up the whole 30, leaving a middle tile of size 0.
    image->_scale9Grid = {15, 15, 0, 0};
    image->_tileGridIndice = 31;
    Prepare({-50, -20, 100, 40}, {0, 0, 1, 1}, 30, 30);
    Build();
    // Nine cells with four vertices each, not the 16 shared ones: the mask still selects the
    // layout of separate quads.
    EXPECT_EQ(vb->currentVertCount(), 9 * 4);
    // Covers all four builds: an unusable tile size falls back silently, while too many vertices
    // are reported.
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(ImageMeshTest, TilingPastOneMeshsVerticesDrawsOneStretchedQuadAndWarns) {
    image->_scaleByTile = true;
    // 1000 x 1000 tiles of one pixel: four million vertices.
    Prepare({0, 0, 1000, 1000}, {0, 0, 1, 1}, 1, 1);
    Build();
    ExpectVerts(*vb, {{0, 1000, 0, 1}, {0, 0, 0, 0}, {1000, 0, 1, 0}, {1000, 1000, 1, 1}});
    EXPECT_EQ(vb->currentVertCount(), 4);
    // One warning for the whole image, not one per tile.
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0],
              "MapUI: the image 'bar' would need more than 65535 vertices to tile; it is drawn as "
              "one stretched quad");

    // Just inside the limit: 16383 tiles.
    vb->vertices.clear(), vb->uvs.clear(), vb->colors.clear(), vb->triangles.clear();
    // 16383 * 4 = 65532 vertices. One more tile would need 65536, which is over 65535.
    Prepare({0, 0, 16383, 1}, {0, 0, 1, 1}, 1, 1);
    Build();
    EXPECT_EQ(vb->currentVertCount(), 65532);
    // Still the warning from the first build; this one added none.
    EXPECT_EQ(Warnings().size(), 1u);
}

TEST_F(ImageMeshTest, TiledNineSlicePastTheLimitStretchesItsTiledCells) {
    image->isScale9Grid = true;
    // The right border is 20.001 - 10 - 0.001 = 10, so the centre is drawn 80 wide and would need
    // about 80000 tiles per row.
    image->_scale9Grid = {10, 10, 0.001f, 0.001f};
    image->_tileGridIndice = 16;  // the centre, in tiles of 0.001
    Prepare({0, 0, 100, 100}, {0, 0, 1, 1}, 20.001f, 20.001f);
    Build();
    // The fallback concerns the cell and not the image: the borders keep their cells, and the
    // centre becomes one quad, 9 * 4 = 36.
    EXPECT_EQ(vb->currentVertCount(), 36);
    EXPECT_EQ(Warnings().size(), 1u);
}

TEST_F(ImageMeshTest, SpriteMeshFitsTheOutlineIntoTheContentRectangle) {
    Orvel::Texture2D* texture = Orvel::Texture2D::Create(64, 64, "atlas");
    Orvel::Sprite* sprite = Orvel::Sprite::Create(texture, {0, 0, 40, 20}, {0.5f, 0.5f});
    // Outline points are in pixels of the 40 x 20 region. The content is twice that size, so (20,
    // 20) lands 40 right and 40 up from the content's corner, and its UV is 20 / 64 on both axes.
    const Orvel::Vector2 points[] = {{0, 0}, {40, 0}, {20, 20}};
    // These indices must come through unchanged; they are not those of the standard quad.
    const uint16_t triangles[] = {0, 2, 1};
    sprite->OverrideGeometry(points, triangles);
    image->curSprite = sprite;
    image->isUseSpriteMesh = true;
    struct Case {
        Orvel::Vector2 pivot;
        Rect content;
        std::vector<Vert> want;
    };
    const Case cases[] = {
        {{0.5f, 0.5f},
         {-40, -20, 80, 40},
         {{-40, -20, 0, 0}, {40, -20, 40.0f / 64, 0}, {0, 20, 20.0f / 64, 20.0f / 64}}},
        {{0, 0},
         {0, 0, 80, 40},
         {{0, 0, 0, 0}, {80, 0, 40.0f / 64, 0}, {40, 40, 20.0f / 64, 20.0f / 64}}},
    };
    for (const Case& c : cases) {
        vb->vertices.clear(), vb->uvs.clear(), vb->colors.clear(), vb->triangles.clear();
        // Prepare touches the buffer only, so the image's own pivot is set here to agree with the
        // content rectangle. The sprite's pivot stays at the centre in both cases.
        image->pivot = c.pivot;
        Prepare(c.content, {0, 0, 40.0f / 64, 20.0f / 64}, 40, 20);
        Build();
        ExpectVerts(*vb, c.want);
        EXPECT_EQ(vb->currentVertCount(), 3);
        EXPECT_EQ(vb->triangles, (std::vector<int32_t>{0, 2, 1}));
        MeshExpect::ExpectAllColors(*vb, kColor);
    }
}

TEST_F(ImageMeshTest, SpriteMeshOfAPlainSpriteIsItsQuad) {
    Orvel::Texture2D* texture = Orvel::Texture2D::Create(64, 64, "atlas");
    image->curSprite = Orvel::Sprite::Create(texture, {32, 0, 32, 16}, {0.5f, 0.5f});
    image->isUseSpriteMesh = true;
    Prepare({-16, -8, 32, 16}, {0.5f, 0, 0.5f, 0.25f}, 32, 16);
    Build();
    // The sprite's own vertex order is kept: it starts at the bottom left and goes up, unlike the
    // plain image quad, which starts at the top left.
    ExpectVerts(*vb,
                {{-16, -8, 0.5f, 0}, {-16, 8, 0.5f, 0.25f}, {16, 8, 1, 0.25f}, {16, -8, 1, 0}});
    EXPECT_EQ(vb->triangles, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
}

TEST_F(ImageMeshTest, AFillOtherThanNoneBuildsTheFillUnlessNineSliced) {
    Prepare({-50, -10, 100, 20}, {0, 0, 1, 1}, 100, 20);
    // The region is as large as the content, so tiling would give one quad reaching x = 50. The
    // right edge at -50 + 100 * 0.25 = -25 shows that the fill was built.
    image->_scaleByTile = true;  // the fill comes first
    image->SetFillMethod(FillMethod::Horizontal);
    image->SetFillAmount(0.25f);
    Build();
    ExpectVerts(*vb,
                {{-50, 10, 0, 1}, {-50, -10, 0, 0}, {-25, -10, 0.25f, 0}, {-25, 10, 0.25f, 1}});
    EXPECT_EQ(vb->currentVertCount(), 4);
}

}  // namespace
