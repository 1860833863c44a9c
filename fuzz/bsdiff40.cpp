// Feeds each input to the binary patch applier: the first four bytes give the
// length of the old content (little-endian), the old content follows and the
// rest is the patch. Refusals are expected; a patch that applies must produce
// exactly the new size its header declares.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "files/update/Bsdiff40.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bsdiff40: %s\n", what);
    std::abort();
}

uint64_t DeclaredNewSize(std::span<const uint8_t> patch) {
    uint64_t size = 0;
    for (int i = 31; i >= 24; --i) size = (size << 8) | patch[static_cast<std::size_t>(i)];
    return size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> input(data, size);
    if (input.size() < 4) return 0;
    const std::size_t oldLength = input[0] | (input[1] << 8) | (input[2] << 16) |
                                  (static_cast<std::size_t>(input[3]) << 24);
    if (oldLength > input.size() - 4) return 0;
    const auto oldBytes = input.subspan(4, oldLength);
    const auto patch = input.subspan(4 + oldLength);
    // A tiny bzip2 stream can legitimately unfold to gigabytes; such inputs
    // only measure the memory limit.
    constexpr uint64_t kSignBit = uint64_t{1} << 63;
    if (patch.size() >= 32 && (DeclaredNewSize(patch) & ~kSignBit) > (uint64_t{16} << 20)) return 0;
    try {
        const auto result = Bsdiff40::Apply(oldBytes, patch);
        // Sign-magnitude: "-0" is a size of 0, any other negative size must be refused.
        const uint64_t declared = DeclaredNewSize(patch);
        if ((declared & kSignBit) && (declared & ~kSignBit)) Fail("a negative new size applied");
        if (result.size() != (declared & ~kSignBit)) Fail("result differs from the declared size");
    } catch (const Bsdiff40Error&) {
    }
    return 0;
}
