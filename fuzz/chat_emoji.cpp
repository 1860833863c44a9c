// Feeds arbitrary bytes to the chat's emoji replacement. It must not crash;
// its result must equal a plain reading of the bytes (each valid sequence of
// a listed code point becomes "[emoji]", every other byte is copied in
// order), and valid UTF-8 must stay valid.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/EmojiReplace.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The length of the valid sequence at `at` and its code point, read the
// long way: the lead byte's length, the continuations, then the shortest
// form, surrogate and range rules. 0: not valid.
std::size_t Sequence(std::string_view text, std::size_t at, char32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    if (lead < 0x80)
        length = 1;
    else if ((lead & 0xE0) == 0xC0)
        length = 2;
    else if ((lead & 0xF0) == 0xE0)
        length = 3;
    else if ((lead & 0xF8) == 0xF0)
        length = 4;
    if (length == 0 || text.size() - at < length) return 0;
    char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        c = c << 6 | (next & 0x3F);
    }
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kShortest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
    codePoint = c;
    return length;
}

bool IsValid(std::string_view text) {
    char32_t c = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Sequence(text, at, c);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string Expected(std::string_view text) {
    std::string out;
    char32_t c = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Sequence(text, at, c);
        if (length == 0) {
            out += text[at++];
            continue;
        }
        if (EmojiReplace::IsReplaced(c))
            out += "[emoji]";
        else
            out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string out = EmojiReplace::Replace(text);
    Check(out == Expected(text));
    if (IsValid(text)) Check(IsValid(out));
    return 0;
}
