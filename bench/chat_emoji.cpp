// The chat's emoji replacement over 1 MiB of mixed chat text (ASCII words,
// Cyrillic and CJK letters, an emoji every few characters, some with
// selectors, skin tones and joiners, a few broken bytes) against, in the same
// run, a loop that only decodes the same bytes to code points. Target: the
// replacement within 2x of the decode loop.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "Interleaved.h"
#include "core/EmojiReplace.h"

namespace {

// Exactly 1,048,576 bytes, the 1 MiB that the printed label names.
constexpr std::size_t kTextSize = std::size_t{1} << 20;
// Twenty passes make one timed sample cover 20 MiB on each side, so that reading the clock weighs
// little in a round's figure.
constexpr int kPassesPerRound = 20;

// Draws pieces until the size is reached, an emoji after about every second piece and a broken
// sequence after about one in 500.
std::string MakeChatText() {
    static constexpr std::string_view kPieces[] = {"hello ",
                                                   "gg ",
                                                   "attack at dawn ",
                                                   "ok ",
                                                   "lol ",
                                                   "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2 ",
                                                   "\xE4\xBD\xA0\xE5\xA5\xBD ",
                                                   "\xE3\x81\x82\xE3\x82\x8A ",
                                                   "100% ",
                                                   "rally! "};
    static constexpr std::string_view kEmoji[] = {
        "\xF0\x9F\x98\x80",                              // grinning face
        "\xF0\x9F\x99\x82\xEF\xB8\x8F",                  // with a selector
        "\xE2\x9D\xA4\xEF\xB8\x8F",                      // heart
        "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",              // tinted thumb
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",  // joined pair
        "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3",              // flag
        "\xC2\xA9",                                      // copyright
        "\xE2\x9C\x85",                                  // check mark
    };
    // The standard fixes this generator's sequence, and plain modulo is used instead of a
    // distribution, so the text is the same with every standard library.
    std::mt19937 random(7);
    std::string text;
    // The last turn starts below kTextSize and adds at most 15 bytes of words, 11 of emoji and 2
    // of broken sequence. The 64 spare bytes cover that, so the text never reallocates.
    text.reserve(kTextSize + 64);
    while (text.size() < kTextSize) {
        text += kPieces[random() % std::size(kPieces)];
        if (random() % 2 == 0) text += kEmoji[random() % std::size(kEmoji)];
        // The piece that follows starts with an ASCII or a lead byte, never a continuation, so
        // these two bytes can't become a whole character by chance.
        if (random() % 500 == 0) text += "\xF0\x9F";  // cut short
    }
    // Cuts by bytes, so the last character may be split; DecodeOnly's checks of the bytes left
    // cover that end.
    text.resize(kTextSize);
    return text;
}

// Built on the first call and shared by both sides afterwards. main asks for it before the ratio
// rounds, so no round pays for the building.
const std::string& ChatText() {
    static const std::string text = MakeChatText();
    return text;
}

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The anchor: the same validity rules, each code point folded into a sum.
uint64_t DecodeOnly(std::string_view text) {
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative and pass for
    // ASCII.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    uint64_t sum = 0;
    for (std::size_t at = 0; at < size;) {
        const unsigned char lead = p[at];
        if (lead < 0x80) {
            sum += lead;
            ++at;
            continue;
        }
        const std::size_t left = size - at;
        // Leads 0xC0 and 0xC1 could only encode ASCII in two bytes, so the range starts at 0xC2.
        // Bytes D0 BF give 0x10 << 6 | 0x3F = 0x43F.
        if (lead >= 0xC2 && lead < 0xE0 && left >= 2 && IsContinuation(p[at + 1])) {
            sum += char32_t(lead & 0x1F) << 6 | (p[at + 1] & 0x3F);
            at += 2;
            continue;
        }
        // The second byte's range depends on the lead: E0 and F0 raise the lower end to refuse
        // overlong forms, ED lowers the upper end to refuse surrogates, and F4 lowers it to stop
        // at 0x10FFFF.
        const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        // Checks the first three bytes of both the three-byte and the four-byte forms. The length
        // test comes before the reads, so a sequence cut by the end of the text reads nothing past
        // it.
        const bool second = lead >= 0xE0 && lead <= 0xF4 && left >= 3 && p[at + 1] >= low &&
                            p[at + 1] <= high && IsContinuation(p[at + 2]);
        if (second && lead < 0xF0) {
            // E4 BD A0 gives 0x4000 + 0xF40 + 0x20 = 0x4F60.
            sum +=
                char32_t(lead & 0x0F) << 12 | char32_t(p[at + 1] & 0x3F) << 6 | (p[at + 2] & 0x3F);
            at += 3;
        } else if (second && left >= 4 && IsContinuation(p[at + 3])) {
            // F0 9F 98 80 gives 0x1F000 + 0x600 = 0x1F600.
            sum += char32_t(lead & 0x07) << 18 | char32_t(p[at + 1] & 0x3F) << 12 |
                   char32_t(p[at + 2] & 0x3F) << 6 | (p[at + 3] & 0x3F);
            at += 4;
        } else {
            // Moves on by one byte and adds nothing to the sum, so a valid character right after
            // the broken byte is still decoded.
            ++at;  // a broken byte
        }
    }
    return sum;
}

void BM_Replace(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(EmojiReplace::Replace(ChatText()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ChatText().size()));
}
BENCHMARK(BM_Replace);

void BM_DecodeOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(DecodeOnly(ChatText()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ChatText().size()));
}
BENCHMARK(BM_DecodeOnly);

}  // namespace

int main(int argc, char** argv) {
    if (!Bench::RunBenchmarks(argc, argv)) return 1;
    const std::string& text = ChatText();
    // With an odd number of rounds the median is the ratio of one real round, not a mean of two.
    const Bench::Ratio ratio =
        Bench::Interleave(21, Bench::ThreadTimed([&] {
                              for (int i = 0; i < kPassesPerRound; ++i)
                                  benchmark::DoNotOptimize(EmojiReplace::Replace(text));
                          }),
                          Bench::ThreadTimed([&] {
                              for (int i = 0; i < kPassesPerRound; ++i)
                                  benchmark::DoNotOptimize(DecodeOnly(text));
                          }));
    // The target is only printed; missing it does not change the exit code.
    Bench::PrintRatio("emoji replacement / decode only, 1 MiB of chat text", ratio, "<= 2.00");
    return 0;
}
