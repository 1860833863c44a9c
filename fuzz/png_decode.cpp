// Feeds each input to the PNG decoder, into a texture, as it stands and with
// its chunk CRCs made right. Refusals are expected and must leave the texture
// as it was; a picture that decodes must give a texture within the size
// limits, applied, and (when small) one that encodes and decodes back to the
// same pixels. The engine is reset after every input, so nothing carries over
// between runs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/ImageConversion.h"
#include "engine/Texture2D.h"
#include "engine/addressables/Crc32.h"

using namespace Orvel;

namespace {

// Round trips cost an encode: only for pictures that decode fast.
constexpr size_t kMaxRoundTripPixels = 64 * 64;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "png_decode: %s\n", what);
    std::abort();
}

void CheckDecoded(const Texture2D& texture, int32_t appliesBefore) {
    const int64_t w = texture.width(), h = texture.height();
    if (w < 1 || h < 1 || w > Texture2D::kMaxSize || h > Texture2D::kMaxSize)
        Fail("a decoded picture is outside the texture size limits");
    if (w * h > ImageConversion::kMaxPixels) Fail("a decoded picture has too many pixels");
    if (texture.GetPixels().size() != static_cast<size_t>(w * h))
        Fail("a decoded picture has not one pixel per texel");
    if (texture.isDirty() || texture.applyCount() != appliesBefore + 1)
        Fail("a decoded picture was not applied once");
}

void CheckRoundTrip(const Texture2D& texture) {
    if (texture.GetPixels().size() > kMaxRoundTripPixels) return;
    const std::vector<uint8_t> png = ImageConversion::EncodeToPNG(texture);
    Texture2D* again = Texture2D::Create(1, 1);
    if (!ImageConversion::LoadImage(*again, png)) Fail("an encoded picture does not decode");
    if (again->width() != texture.width() || again->GetPixels() != texture.GetPixels())
        Fail("an encoded picture decodes to other pixels");
}

uint32_t ReadBigEndian(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// Mutations seldom keep a chunk's CRC right, and the decoder refuses a chunk
// with a wrong one before reading it: a copy with every CRC recomputed lets
// the mutations reach the chunk readers.
std::vector<uint8_t> WithCrcsMadeRight(std::span<const uint8_t> png) {
    std::vector<uint8_t> out(png.begin(), png.end());
    constexpr size_t kSignature = 8, kFraming = 12;  // length, type, CRC
    if (out.size() < kSignature) return out;
    for (size_t at = kSignature; out.size() - at >= kFraming;) {
        const uint32_t length = ReadBigEndian(&out[at]);
        if (length > out.size() - at - kFraming) break;
        const auto typeAndBody = std::span<const uint8_t>(out).subspan(at + 4, length + 4);
        const uint32_t crc = AddressableAssets::Crc32(typeAndBody);
        for (size_t i = 0; i < 4; ++i)
            out[at + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += kFraming + length;
    }
    return out;
}

void CheckLoad(std::span<const uint8_t> png) {
    Texture2D* texture = Texture2D::Create(2, 1);
    texture->SetPixels(std::vector<Color32>{{1, 2, 3, 4}, {5, 6, 7, 8}});
    texture->Apply();
    const std::vector<Color32> before = texture->GetPixels();
    const int32_t applies = texture->applyCount();

    if (ImageConversion::LoadImage(*texture, png)) {
        CheckDecoded(*texture, applies);
        CheckRoundTrip(*texture);
    } else if (texture->width() != 2 || texture->height() != 1 || texture->GetPixels() != before ||
               texture->applyCount() != applies) {
        Fail("a refused picture changed the texture");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Debug::SetOutputEnabled(false);
    Engine::Reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    CheckLoad(input);
    const std::vector<uint8_t> fixed = WithCrcsMadeRight(input);
    if (!std::equal(fixed.begin(), fixed.end(), input.begin())) CheckLoad(fixed);
    Engine::Reset();
    return 0;
}
