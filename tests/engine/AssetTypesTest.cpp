/*
 * Checks textures, PNG encoding and decoding, sprites, materials and text assets, mostly at their
 * limits, where a refused call must leave the object as it was. The PNG inputs are fixed byte
 * arrays, the engine's own encoding of a Gradient, or pictures put together by Chunk, WithChunk
 * and BlackPicture, which can be wrong in one chosen way while their CRCs still match. LoadImage
 * answers false for a bad picture, whereas bad arguments to textures and sprites throw. Two of the
 * PNG tests call Apply before loading, so that applyCount has a known value that a refused load
 * must not change.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <zlib.h>

#include "EngineFixture.h"
#include "engine/ImageConversion.h"
#include "engine/Material.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Texture2D.h"

using namespace Orvel;

namespace {

using Bytes = std::vector<uint8_t>;

// 1 x 2 RGBA: the top row opaque red, the bottom row half-transparent blue.
const Bytes kTwoRows = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x99,
    0x81, 0xb6, 0x27, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0x00, 0x44, 0x0c, 0xff, 0x1b, 0x00, 0x11, 0x79, 0x03, 0x7e, 0xda, 0x0f, 0x18,
    0xc8, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// 1 x 1 8-bit grey 128.
const Bytes kGrey = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                     0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                     0x08, 0x00, 0x00, 0x00, 0x00, 0x3a, 0x7e, 0x9b, 0x55, 0x00, 0x00, 0x00,
                     0x0a, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x68, 0x00, 0x00, 0x00,
                     0x82, 0x00, 0x81, 0x77, 0xcd, 0x72, 0xb6, 0x00, 0x00, 0x00, 0x00, 0x49,
                     0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A valid 16385 x 1 picture: one pixel wider than a texture may be.
const Bytes kTooWide = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x40, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xc9,
    0x5d, 0xdd, 0x66, 0x00, 0x00, 0x00, 0x56, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0xed, 0xc1,
    0x31, 0x01, 0x00, 0x00, 0x00, 0xc2, 0xa0, 0xf5, 0x4f, 0xed, 0x63, 0x0c, 0xa0, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0xe0, 0x06, 0x00, 0x14, 0x00, 0x01, 0x62, 0x42, 0xa9, 0xc4, 0x00, 0x00,
    0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// PNG stores its numbers with the highest byte first: 16385 is 0x4001 and goes out as 00 00 40 01.
void PutBigEndian(Bytes& out, uint32_t n) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(n >> shift));
}

// A chunk as a PNG file holds it; `declared` is the length its header claims.
Bytes Chunk(const char* type, const Bytes& body, uint32_t declared) {
    Bytes chunk;
    PutBigEndian(chunk, declared);
    // Copies the four letters of the type without the terminating zero.
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    // The CRC covers the type and the body but not the length, so it skips the first 4 bytes. A
    // false `declared` therefore still comes with a CRC that matches the bytes present.
    const auto crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    PutBigEndian(chunk, static_cast<uint32_t>(crc));
    return chunk;
}

// The honest form: the header claims exactly the bytes that follow.
Bytes Chunk(const char* type, const Bytes& body) {
    return Chunk(type, body, static_cast<uint32_t>(body.size()));
}

// Where a chunk goes into a picture: right after the header chunk, or last
// before the end chunk (after the pixels).
constexpr size_t kAfterHeader = 8 + 25;
// A chunk without a body is 4 bytes of length, 4 of type and 4 of CRC. The header chunk has 13
// bytes of body on top of that, which makes the 25 above, after the 8-byte signature.
constexpr size_t kEndChunk = 12;

// `at` must lie on a chunk boundary and within the picture; otherwise the insertion would split a
// chunk and damage more than the test means to.
Bytes WithChunk(const Bytes& png, size_t at, const Bytes& chunk) {
    Bytes out(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(at));
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(at), png.end());
    return out;
}

// The process's peak resident memory so far.
int64_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes. The figure is a high-water mark that does not fall
    // when memory is freed, so callers compare two readings.
    return int64_t{usage.ru_maxrss} * 1024;
}

// A valid all-black picture of 1-bit grey: a few kilobytes however many
// pixels it has.
Bytes BlackPicture(uint32_t width, uint32_t height) {
    // Each row is one filter byte plus its pixels at 8 to a byte, rounded up: a width of 16384
    // gives 1 + 2048 bytes. The cast makes the product with the height 64 bits wide on a 64-bit
    // platform. All zeroes mean no filter and black pixels.
    const std::vector<uint8_t> rows(static_cast<size_t>(1 + (width + 7) / 8) * height, 0);
    uLongf packedSize = compressBound(rows.size());
    Bytes packed(packedSize);
    // packedSize goes in as the room available, the worst case from compressBound, and comes out
    // as the bytes written, so the buffer is cut to it afterwards.
    if (compress(packed.data(), &packedSize, rows.data(), rows.size()) != Z_OK) return {};
    packed.resize(packedSize);

    Bytes png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    Bytes header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header.insert(header.end(), {1, 0, 0, 0, 0});  // depth 1, grey, no interlace
    // PNG wants the header first and the end chunk last, with the pixels between them.
    for (const Bytes& chunk : {Chunk("IHDR", header), Chunk("IDAT", packed), Chunk("IEND", {})})
        png.insert(png.end(), chunk.begin(), chunk.end());
    return png;
}

constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kHalfBlue{0, 0, 255, 128};

// Every pixel different, alpha included, so a swapped channel or row shows.
Texture2D* Gradient(int32_t w, int32_t h) {
    auto* t = Texture2D::Create(w, h, "gradient");
    // The pixel at (4, 2) becomes {160, 100, 6, 213}. The red and green products fit a byte up to
    // x = 6 and y = 5; larger pictures would wrap and could repeat colours.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            t->SetPixel(x, y,
                        {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 50),
                         static_cast<uint8_t>(x + y), static_cast<uint8_t>(255 - x * 10 - y)});
    return t;
}

// The fixtures add nothing to EngineTest; they only give each kind of asset its own suite name.
class Textures : public EngineTest {};
class Pngs : public EngineTest {};
class Sprites : public EngineTest {};
class Materials : public EngineTest {};
class TextAssets : public EngineTest {};

}  // namespace

TEST_F(Textures, SizesOutsideTheLimitsAreRefused) {
    struct Case {
        int32_t w, h;
    };
    for (auto c : {Case{0, 1}, Case{1, 0}, Case{-1, 4}, Case{Texture2D::kMaxSize + 1, 1},
                   Case{1, std::numeric_limits<int32_t>::max()}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_THROW(Texture2D::Create(c.w, c.h), std::invalid_argument);
    }
    auto* t = Texture2D::Create(2, 2);
    // A refused resize must keep the old size and the old pixels, not just throw.
    EXPECT_THROW(t->Reinitialize(0, 2), std::invalid_argument);
    EXPECT_EQ(t->width(), 2);
    EXPECT_EQ(t->GetPixels().size(), 4u);
}

TEST_F(Textures, PixelsAreAddressedFromTheBottomRowAndChecked) {
    auto* t = Texture2D::Create(3, 2, "t");
    EXPECT_EQ(t->GetName(), "t");
    EXPECT_EQ(t->GetPixel(2, 1), Color32{});
    t->SetPixel(2, 1, kRed);
    // Rows are stored one after another from the bottom, so (2, 1) in a texture 3 wide is index 5,
    // the last of six.
    EXPECT_EQ(t->GetPixels()[1 * 3 + 2], kRed);
    struct Case {
        int32_t x, y;
    };
    // Each case is one step past one edge. The check has to be made per axis: (3, 0) would give
    // index 3, which is inside the array but belongs to pixel (0, 1).
    for (auto c : {Case{-1, 0}, Case{3, 0}, Case{0, 2}, Case{0, -1}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_THROW(t->GetPixel(c.x, c.y), std::out_of_range);
        EXPECT_THROW(t->SetPixel(c.x, c.y, kRed), std::out_of_range);
    }
}

TEST_F(Textures, SetPixelsNeedsOneColourPerPixelAndApplyClearsTheChange) {
    auto* t = Texture2D::Create(2, 1);
    // Starts from a clean texture, so that the refused SetPixels below can be seen not to mark it
    // changed. This is also the first of the two applies counted at the end.
    t->Apply();
    EXPECT_FALSE(t->isDirty());
    const std::vector<Color32> three(3, kRed);
    EXPECT_THROW(t->SetPixels(three), std::invalid_argument);
    EXPECT_EQ(t->GetPixel(0, 0), Color32{});
    EXPECT_FALSE(t->isDirty());

    // The first colour goes to x = 0 and the second to x = 1.
    t->SetPixels(std::vector<Color32>{kRed, kHalfBlue});
    EXPECT_TRUE(t->isDirty());
    EXPECT_EQ(t->GetPixel(1, 0), kHalfBlue);
    t->Apply();
    EXPECT_FALSE(t->isDirty());
    EXPECT_EQ(t->applyCount(), 2);
}

TEST_F(Pngs, RoundTripKeepsSizeAndEveryChannel) {
    Texture2D* source = Gradient(5, 3);
    const Bytes png = ImageConversion::EncodeToPNG(*source);
    // The target has a different size on purpose: loading must resize it to 5 x 3.
    auto* loaded = Texture2D::Create(1, 1);
    ASSERT_TRUE(ImageConversion::LoadImage(*loaded, png));
    EXPECT_EQ(loaded->width(), 5);
    EXPECT_EQ(loaded->height(), 3);
    EXPECT_EQ(loaded->GetPixels(), source->GetPixels());
    // A load leaves no change waiting for an Apply by the caller.
    EXPECT_FALSE(loaded->isDirty());
}

TEST_F(Pngs, TheTopRowOfThePictureIsTheTopRowOfTheTexture) {
    auto* t = Texture2D::Create(4, 4);
    ASSERT_TRUE(ImageConversion::LoadImage(*t, kTwoRows));
    ASSERT_EQ(t->width(), 1);
    ASSERT_EQ(t->height(), 2);
    // PNG stores the top row first while texture rows count from the bottom, so the first row of
    // the picture lands at y = height - 1, here 1.
    EXPECT_EQ(t->GetPixel(0, 1), kRed);
    EXPECT_EQ(t->GetPixel(0, 0), kHalfBlue);
    // And the encoder writes the picture's rows in the same order back.
    auto* again = Texture2D::Create(1, 1);
    ASSERT_TRUE(ImageConversion::LoadImage(*again, ImageConversion::EncodeToPNG(*t)));
    EXPECT_EQ(again->GetPixel(0, 1), kRed);
}

TEST_F(Pngs, OtherColourTypesDecodeToRgba) {
    auto* t = Texture2D::Create(1, 1);
    ASSERT_TRUE(ImageConversion::LoadImage(*t, kGrey));
    // The one grey sample fills red, green and blue, and a picture without alpha reads as opaque.
    EXPECT_EQ(t->GetPixel(0, 0), (Color32{128, 128, 128, 255}));
}

TEST_F(Pngs, BadPicturesAnswerFalseAndLeaveTheTextureAsItWas) {
    const Bytes good = ImageConversion::EncodeToPNG(*Gradient(6, 4));
    auto truncated = [&](size_t keep) { return Bytes(good.begin(), good.begin() + keep); };
    auto flipped = [&](size_t at) {
        Bytes b = good;
        // Exclusive or with a value other than zero is certain to change the byte.
        b.at(at) ^= 0x5a;
        return b;
    };
    struct Case {
        const char* what;
        Bytes data;
    };
    // The offsets follow the PNG layout. The width takes bytes 16 to 19, so keeping 20 bytes cuts
    // the header before the height, and flipping byte 18 turns a width of 6 into 0x5a06 without
    // updating the CRC. Going back 20 bytes from the end passes the 12-byte end chunk and the
    // 4-byte CRC before it, and so reaches into the body of the chunk ahead.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"not a picture", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"signature only", truncated(8)},
        {"header cut", truncated(20)},
        {"data cut", truncated(good.size() / 2)},
        {"bad signature", flipped(1)},
        {"header damaged", flipped(18)},
        {"pixel data damaged", flipped(good.size() - 20)},
        {"too wide for a texture", kTooWide},
    };
    auto* t = Gradient(2, 2);
    // Brings applyCount to 1, so a refused load that still applied something would show as 2.
    t->Apply();
    const auto before = t->GetPixels();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ImageConversion::LoadImage(*t, c.data));
        EXPECT_EQ(t->width(), 2);
        EXPECT_EQ(t->height(), 2);
        EXPECT_EQ(t->GetPixels(), before);
        EXPECT_EQ(t->applyCount(), 1);
    }
}

TEST_F(Pngs, PicturesOfMoreThanTheMostPixelsAreRefused) {
    auto* t = Texture2D::Create(1, 1);
    // Within kMaxSize either way, but one row more than kMaxPixels allows.
    const auto rows = static_cast<uint32_t>(ImageConversion::kMaxPixels / Texture2D::kMaxSize + 1);
    // The target is 1 x 1, so a size taken over from the header before the refusal would show.
    EXPECT_FALSE(ImageConversion::LoadImage(*t, BlackPicture(Texture2D::kMaxSize, rows)));
    EXPECT_EQ(t->width(), 1);
    EXPECT_EQ(t->height(), 1);
    // The same kind of picture within the limit decodes.
    ASSERT_TRUE(ImageConversion::LoadImage(*t, BlackPicture(Texture2D::kMaxSize, 2)));
    EXPECT_EQ(t->width(), Texture2D::kMaxSize);
    // The last column of the top row, so the whole width and both rows must have been decoded.
    EXPECT_EQ(t->GetPixel(Texture2D::kMaxSize - 1, 1), (Color32{0, 0, 0, 255}));
}

// About a hundred bytes whose chunk claims up to 2 GB: refused before the
// decoder allocates what the chunk claims.
TEST_F(Pngs, AChunkClaimingMoreThanFollowsIsRefusedWithoutTakingItsMemory) {
    // The body of a text chunk: a keyword, a zero byte, then the text.
    const Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
    struct Case {
        const char* type;
        uint32_t declared;
    };
    auto* t = Gradient(2, 2);
    t->Apply();
    const auto before = t->GetPixels();
    // Read after the texture is set up, so that only what the loads take is measured.
    const int64_t peakBefore = PeakResidentBytes();
    // 0x7fffffff is the longest chunk PNG allows and 0xffffffff is beyond it. The compressed and
    // international text types and the pixel chunk are here too, since a decoder may handle each
    // on a path of its own.
    for (const Case c :
         {Case{"tEXt", 1'500'000'000}, Case{"tEXt", 0x7fffffff}, Case{"zTXt", 1'800'000'000},
          Case{"iTXt", 2'000'000'000}, Case{"IDAT", 1'500'000'000}, Case{"tEXt", 0xffffffff}}) {
        SCOPED_TRACE(std::string(c.type) + " claiming " + std::to_string(c.declared));
        // The chunk goes before the pixels, where the decoder has to get past it. The picture has
        // 73 bytes and the chunk 12 + 10, so 95 in all, whatever length is claimed.
        const Bytes png = WithChunk(kTwoRows, kAfterHeader, Chunk(c.type, text, c.declared));
        ASSERT_LT(png.size(), 120u);
        EXPECT_FALSE(ImageConversion::LoadImage(*t, png));
        EXPECT_EQ(t->width(), 2);
        EXPECT_EQ(t->GetPixels(), before);
        EXPECT_EQ(t->applyCount(), 1);
    }
    // 64 MiB is far below the smallest claim of 1.5 billion bytes, yet leaves room for the
    // ordinary allocations of the test.
    EXPECT_LT(PeakResidentBytes() - peakBefore, int64_t{64} << 20);
}

// Chunks that fit still decode, and the decoder never reads what follows the
// pixels, so a broken chunk there leaves the picture as it was.
TEST_F(Pngs, ChunksThatFitDecodeAndWhatFollowsThePixelsIsNotRead) {
    const Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
    const Bytes atLimit(ImageConversion::kMaxChunkBytes, 'x');
    const Bytes overLimit(ImageConversion::kMaxChunkBytes + 1, 'x');
    // The offset at which the end chunk starts: 73 - 12 = 61.
    const size_t beforeEnd = kTwoRows.size() - kEndChunk;
    struct Case {
        const char* what;
        Bytes png;
        bool decodes;
    };
    // The limit is inclusive: kMaxChunkBytes passes and one byte more is refused, but only ahead
    // of the pixels. The lower-case first two letters of "teXt" mark an optional, private chunk,
    // so its filler need not be valid text.
    const std::vector<Case> cases = {
        {"a text", WithChunk(kTwoRows, kAfterHeader, Chunk("tEXt", text)), true},
        {"a chunk at the limit", WithChunk(kTwoRows, kAfterHeader, Chunk("teXt", atLimit)), true},
        {"a chunk over the limit", WithChunk(kTwoRows, kAfterHeader, Chunk("teXt", overLimit)),
         false},
        {"a huge claim after the pixels",
         WithChunk(kTwoRows, beforeEnd, Chunk("tEXt", text, 1'500'000'000)), true},
        {"a chunk over the limit after the pixels",
         WithChunk(kTwoRows, beforeEnd, Chunk("tEXt", overLimit)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* t = Texture2D::Create(1, 1);
        ASSERT_EQ(ImageConversion::LoadImage(*t, c.png), c.decodes);
        // A refused picture leaves the texture 1 x 1, where reading (0, 1) below would throw.
        if (!c.decodes) continue;
        EXPECT_EQ(t->GetPixel(0, 1), kRed);
        EXPECT_EQ(t->GetPixel(0, 0), kHalfBlue);
    }
}

TEST_F(Sprites, CreateKeepsRectPivotAndScale) {
    auto* tex = Texture2D::Create(64, 32);
    auto* s = Sprite::Create(tex, {16, 0, 32, 16}, {0.5f, 0.25f}, 50);
    EXPECT_EQ(s->texture(), tex);
    EXPECT_EQ(s->rect(), (Rect{16, 0, 32, 16}));
    // The pivot is given as a fraction of the rect and read back in pixels from the corner of the
    // rect: 0.5 * 32 = 16 and 0.25 * 16 = 4. The rect's own x of 16 is not added.
    EXPECT_EQ(s->pivot(), (Vector2{16, 4}));
    EXPECT_EQ(s->normalizedPivot(), (Vector2{0.5f, 0.25f}));
    EXPECT_EQ(s->pixelsPerUnit(), 50);
    EXPECT_EQ(Sprite::Create(tex, {0, 0, 64, 32}, {})->pixelsPerUnit(),
              Sprite::kDefaultPixelsPerUnit);

    // The sprite refers to its texture without keeping it alive: the reference turns null and the
    // sprite itself lives on.
    Object::DestroyImmediate(tex);
    EXPECT_TRUE(s->texture().IsNull());
    EXPECT_FALSE(s->IsDestroyed());
}

TEST_F(Sprites, BadArgumentsAreRefused) {
    auto* tex = Texture2D::Create(64, 32);
    auto* dead = Texture2D::Create(8, 8);
    Object::DestroyImmediate(dead);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Texture2D* texture;
        Rect rect;
        Vector2 pivot;
        float ppu;
    };
    // The edge cases overshoot the 64 x 32 texture: 60 + 8 = 68 and 30 + 8 = 38. NaN needs its own
    // cases because every ordered comparison with it is false, so a test such as x < 0 would let
    // it through.
    const std::vector<Case> cases = {
        {"null texture", nullptr, {0, 0, 8, 8}, {}, 100},
        {"destroyed texture", dead, {0, 0, 8, 8}, {}, 100},
        {"past the right edge", tex, {60, 0, 8, 8}, {}, 100},
        {"past the top edge", tex, {0, 30, 8, 8}, {}, 100},
        {"negative origin", tex, {-1, 0, 8, 8}, {}, 100},
        {"empty", tex, {0, 0, 0, 8}, {}, 100},
        {"NaN rect", tex, {nan, 0, 8, 8}, {}, 100},
        {"NaN pivot", tex, {0, 0, 8, 8}, {nan, 0}, 100},
        {"zero pixels per unit", tex, {0, 0, 8, 8}, {}, 0},
        {"NaN pixels per unit", tex, {0, 0, 8, 8}, {}, nan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(Sprite::Create(c.texture, c.rect, c.pivot, c.ppu), std::invalid_argument);
    }
}

TEST_F(Materials, PropertiesByNameWithZeroForUnset) {
    auto* m = Material::Create("UI/Default", "mat");
    EXPECT_EQ(m->shaderName(), "UI/Default");
    EXPECT_EQ(m->GetName(), "mat");
    EXPECT_FALSE(m->HasProperty("_Color"));
    // Reading a property that was never set gives a zero value and does not throw.
    EXPECT_EQ(m->GetColor("_Color"), Color{});
    EXPECT_EQ(m->GetFloat("_Cutoff"), 0);
    EXPECT_EQ(m->mainTexture(), nullptr);

    auto* tex = Texture2D::Create(2, 2);
    m->SetColor("_Color", {0.25f, 0.25f, 0.25f, 1});
    m->SetFloat("_Cutoff", 0.5f);
    // Setting the same name again replaces the value.
    m->SetFloat("_Cutoff", 0.75f);
    m->SetVector("_Offset", {1, 2, 3, 4});
    m->SetMainTexture(tex);
    EXPECT_TRUE(m->HasProperty("_Color"));
    EXPECT_EQ(m->GetColor("_Color"), (Color{0.25f, 0.25f, 0.25f, 1}));
    EXPECT_EQ(m->GetFloat("_Cutoff"), 0.75f);
    EXPECT_EQ(m->GetVector("_Offset"), (Vector4{1, 2, 3, 4}));
    // SetMainTexture stores under the name kMainTex, so the texture can be read either way.
    EXPECT_EQ(m->GetTexture(Material::kMainTex), tex);
    // Kinds do not mix: a colour is no float.
    EXPECT_EQ(m->GetFloat("_Color"), 0);

    Object::DestroyImmediate(tex);
    // The material does not keep the texture alive, and answers null once it is destroyed.
    EXPECT_EQ(m->mainTexture(), nullptr);
}

TEST_F(Materials, ACopyIsANewMaterialThatChangesAlone) {
    auto* tex = Texture2D::Create(2, 2);
    auto* source = Material::Create("Sprites/Default", "source");
    source->SetColor("_Color", Color::white());
    source->SetMainTexture(tex);

    // Copies shader name, object name and properties into an object with its own instance ID. The
    // texture is shared, not duplicated.
    auto* copy = Material::Create(*source);
    EXPECT_NE(copy, source);
    EXPECT_NE(copy->GetInstanceID(), source->GetInstanceID());
    EXPECT_EQ(copy->shaderName(), "Sprites/Default");
    EXPECT_EQ(copy->GetName(), "source");
    EXPECT_EQ(copy->mainTexture(), tex);

    // Both changes are made after the copy, so the source would show them if the two shared their
    // storage.
    copy->SetColor("_Color", Color::black());
    copy->SetShaderName("Other");
    EXPECT_EQ(source->GetColor("_Color"), Color::white());
    EXPECT_EQ(source->shaderName(), "Sprites/Default");
    Object::DestroyImmediate(source);
    // The copy must not depend on the source once that is destroyed.
    EXPECT_EQ(copy->GetColor("_Color"), Color::black());
}

TEST_F(TextAssets, KeepTheirBytesAsRead) {
    // The length is passed because the text contains a zero byte, at which construction from the
    // bare literal would stop: 3 + 4 + 1 + 3 + 2 = 13 bytes. The byte order mark and the line
    // ending must survive as well.
    const std::string raw("\xEF\xBB\xBFline\0two\r\n", 13);
    auto* a = TextAsset::Create(raw, "notes");
    EXPECT_EQ(a->GetName(), "notes");
    EXPECT_EQ(a->text(), raw);
    ASSERT_EQ(a->bytes().size(), 13u);
    EXPECT_EQ(a->bytes()[0], 0xEF);
    EXPECT_EQ(a->bytes()[7], 0);

    const std::vector<uint8_t> bytes = {0, 255, 'x'};
    // Made from bytes, the text is the same bytes one for one, including a zero and 0xFF, which is
    // not valid UTF-8.
    EXPECT_EQ(TextAsset::Create(bytes)->text(), std::string("\0\xFFx", 3));
}
