#include "native/SprotoPack.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace Native::Sproto {
namespace {

constexpr std::size_t kGroup = 8;
constexpr unsigned char kRawTag = 0xff;
constexpr std::size_t kMaxRawGroups = 256;

using Group = std::array<char, kGroup>;

// The offset must not lie past the end, or the unsigned subtraction wraps. With 10 bytes, offset 8
// copies two and leaves six zeros.
Group GroupAt(std::string_view bytes, std::size_t offset) {
    Group group{};
    const std::size_t n = std::min(kGroup, bytes.size() - offset);
    std::copy_n(bytes.data() + offset, n, group.begin());
    return group;
}

int NonZeroCount(const Group& group) {
    return static_cast<int>(
        std::count_if(group.begin(), group.end(), [](char c) { return c != 0; }));
}

// A group without a zero byte must not come here: its tag would be 0xff and read as a raw run.
// Bytes 8 0 0 0 3 0 2 0 set bits 0, 4 and 6 and come out as hex 51 08 03 02.
void AppendTagged(std::string& out, const Group& group) {
    unsigned char tag = 0;
    for (std::size_t i = 0; i < kGroup; ++i) {
        if (group[i] != 0) tag |= static_cast<unsigned char>(1u << i);
    }
    out.push_back(static_cast<char>(tag));
    for (char c : group) {
        if (c != 0) out.push_back(c);
    }
}

}  // namespace

std::string Pack(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / kGroup + 2);
    std::size_t runHeader = 0;  // offset of the open 0xff tag in `out`
    std::size_t runGroups = 0;  // groups in that run, 0 when none is open
    for (std::size_t offset = 0; offset < bytes.size(); offset += kGroup) {
        const Group group = GroupAt(bytes, offset);
        const int nonZero = NonZeroCount(group);
        // A group with at most two zero bytes costs no more copied into an
        // open run than tagged, and keeps the run going.
        const bool extendsRun = runGroups > 0 && runGroups < kMaxRawGroups && nonZero >= 6;
        if (extendsRun) {
            out.append(group.data(), kGroup);
            // The count byte holds the groups minus one: the second group stores 1, the 256th
            // stores 255, and then the run is full.
            out[runHeader + 1] = static_cast<char>(runGroups++);
            continue;
        }
        if (nonZero == static_cast<int>(kGroup)) {
            runHeader = out.size();
            out.push_back(static_cast<char>(kRawTag));
            out.push_back(0);
            out.append(group.data(), kGroup);
            runGroups = 1;
            continue;
        }
        runGroups = 0;
        AppendTagged(out, group);
    }
    return out;
}

std::optional<std::string> Unpack(std::string_view packed) {
    std::string out;
    out.reserve(packed.size() * 2);
    std::size_t pos = 0;
    while (pos < packed.size()) {
        const auto tag = static_cast<unsigned char>(packed[pos++]);
        if (tag == kRawTag) {
            if (pos == packed.size()) return std::nullopt;
            const std::size_t length = (static_cast<unsigned char>(packed[pos++]) + 1u) * kGroup;
            if (packed.size() - pos < length) return std::nullopt;
            out.append(packed.substr(pos, length));
            pos += length;
            continue;
        }
        for (std::size_t i = 0; i < kGroup; ++i) {
            if (!(tag & (1u << i))) {
                out.push_back(0);
                continue;
            }
            if (pos == packed.size()) return std::nullopt;
            out.push_back(packed[pos++]);
        }
    }
    return out;
}

}  // namespace Native::Sproto
