#include "engine/ImageConversion.h"

#include <png.h>

#include <cstring>
#include <stdexcept>
#include <string>

// libpng's simplified interface keeps its setjmp/longjmp error handling inside
// libpng: a corrupt picture makes a call answer 0, and no longjmp ever crosses
// a C++ frame of ours.
namespace Orvel {

static_assert(sizeof(Color32) == 4, "pixels are handed to libpng as packed RGBA bytes");

namespace {

// Frees libpng's decoder state on every way out.
class PngImage {
public:
    PngImage() {
        std::memset(&image_, 0, sizeof image_);
        image_.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image* get() { return &image_; }
    png_image* operator->() { return &image_; }

private:
    png_image image_;
};

bool FitsTexture(png_uint_32 width, png_uint_32 height) {
    auto fits = [](png_uint_32 n) { return n >= 1 && n <= png_uint_32{Texture2D::kMaxSize}; };
    return fits(width) && fits(height) &&
           int64_t{width} * int64_t{height} <= ImageConversion::kMaxPixels;
}

// Textures keep their bottom row first, PNG its top row: a negative stride
// makes libpng walk the rows in the texture's order.
png_int_32 BottomUpStride(int32_t width) {
    return -static_cast<png_int_32>(width) * 4;
}

uint32_t ReadBigEndian(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

constexpr uint32_t ChunkType(const char (&name)[5]) {
    return uint32_t{static_cast<uint8_t>(name[0])} << 24 |
           uint32_t{static_cast<uint8_t>(name[1])} << 16 |
           uint32_t{static_cast<uint8_t>(name[2])} << 8 | uint32_t{static_cast<uint8_t>(name[3])};
}

// libpng allocates (and clears) a chunk's declared length before it reads
// the chunk, and its chunk limit only warns while reading; the simplified
// interface sets no limit of ours either. So the chunks the decoder reads,
// those up to the end of the image data, are checked first: each must fit
// in the bytes that remain, and none but the image data may pass the chunk
// limit. Chunks after the image data are never read.
bool ChunksFit(std::span<const uint8_t> data) {
    constexpr size_t kSignature = 8, kHeader = 8, kCrc = 4;
    constexpr uint32_t kIdat = ChunkType("IDAT"), kIend = ChunkType("IEND");
    bool inImageData = false;
    for (size_t at = kSignature; at <= data.size() && data.size() - at >= kHeader;) {
        const uint32_t length = ReadBigEndian(&data[at]);
        const uint32_t type = ReadBigEndian(&data[at + 4]);
        if (type == kIend || (inImageData && type != kIdat)) return true;
        if (length > data.size() - at - kHeader || data.size() - at - kHeader - length < kCrc)
            return false;
        if (type != kIdat && length > ImageConversion::kMaxChunkBytes) return false;
        inImageData = type == kIdat;
        at += kHeader + length + kCrc;
    }
    return true;
}

}  // namespace

bool ImageConversion::LoadImage(Texture2D& texture, std::span<const uint8_t> data) {
    if (data.empty() || !ChunksFit(data)) return false;
    PngImage image;
    if (!png_image_begin_read_from_memory(image.get(), data.data(), data.size())) return false;
    if (!FitsTexture(image->width, image->height)) return false;
    image->format = PNG_FORMAT_RGBA;
    const auto width = static_cast<int32_t>(image->width);
    const auto height = static_cast<int32_t>(image->height);
    std::vector<Color32> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!png_image_finish_read(image.get(), nullptr, pixels.data(), BottomUpStride(width), nullptr))
        return false;
    texture.Replace(width, height, std::move(pixels));
    texture.Apply();
    return true;
}

std::vector<uint8_t> ImageConversion::EncodeToPNG(const Texture2D& texture) {
    PngImage image;
    image->width = static_cast<png_uint_32>(texture.width());
    image->height = static_cast<png_uint_32>(texture.height());
    image->format = PNG_FORMAT_RGBA;
    const void* pixels = texture.GetPixels().data();
    const png_int_32 stride = BottomUpStride(texture.width());

    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(*image.get(), size, 0, pixels, stride, nullptr))
        throw std::runtime_error("EncodeToPNG: " + std::string(image->message));
    std::vector<uint8_t> png(size);
    if (!png_image_write_to_memory(image.get(), png.data(), &size, 0, pixels, stride, nullptr))
        throw std::runtime_error("EncodeToPNG: " + std::string(image->message));
    png.resize(size);
    return png;
}

}  // namespace Orvel
