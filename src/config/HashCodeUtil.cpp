#include "config/HashCodeUtil.h"

#include <utility>

namespace Framework {

namespace {

// Walks UTF-8 bytes as UTF-16 code units, the text the hash is defined over.
// An ill-formed sequence (its longest valid prefix) becomes one U+FFFD, as
// the platform's UTF-8 decoder does.
class Utf16Units {
public:
    explicit Utf16Units(std::string_view text) : text_(text) {}

    // The next unit, or -1 past the end.
    int32_t Next() {
        if (pendingLow_ != 0) return std::exchange(pendingLow_, 0);
        if (pos_ >= text_.size()) return -1;
        const uint32_t codePoint = DecodeOne();
        if (codePoint < 0x10000) return static_cast<int32_t>(codePoint);
        const uint32_t v = codePoint - 0x10000;
        pendingLow_ = static_cast<int32_t>(0xDC00 + (v & 0x3FF));
        return static_cast<int32_t>(0xD800 + (v >> 10));
    }

private:
    static constexpr uint32_t kReplacement = 0xFFFD;

    uint8_t At(size_t i) const { return static_cast<uint8_t>(text_[i]); }

    uint32_t DecodeOne() {
        const uint8_t lead = At(pos_++);
        if (lead < 0x80) return lead;
        int follow = 0;
        uint32_t codePoint = 0;
        uint8_t low = 0x80, high = 0xBF;  // range of the first continuation byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1, codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2, codePoint = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3, codePoint = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return kReplacement;
        }
        for (int i = 0; i < follow; ++i) {
            if (pos_ >= text_.size()) return kReplacement;
            const uint8_t next = At(pos_);
            if (next < low || next > high) return kReplacement;
            codePoint = (codePoint << 6) | (next & 0x3F);
            ++pos_;
            low = 0x80, high = 0xBF;
        }
        return codePoint;
    }

    std::string_view text_;
    size_t pos_ = 0;
    int32_t pendingLow_ = 0;
};

}  // namespace

int32_t HashCodeUtil::GetHashCode(std::string_view utf8Key) {
    uint32_t a = 5381;
    uint32_t b = 5381;
    Utf16Units units(utf8Key);
    for (;;) {
        const int32_t c = units.Next();
        if (c <= 0) break;
        a = (a * 33) ^ static_cast<uint32_t>(c);
        const int32_t d = units.Next();
        if (d <= 0) break;
        // Lane b is taken from the lane a just updated; tables were hashed
        // this way, so it stays.
        b = (a * 33) ^ static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(a + b * 1566083941u);
}

int32_t HashCodeUtil::CombineHashCodes(int32_t h1, int32_t h2) {
    return static_cast<int32_t>((static_cast<uint32_t>(h1) * 33u) ^ static_cast<uint32_t>(h2));
}

}  // namespace Framework
