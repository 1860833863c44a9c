/*
 * Holds the reader's less frequent paths: the error for a refused window, bulk and string reads,
 * and a bounds-checked byte comparison. The reads get their bytes through Take and report failure
 * by returning false.
 */
#include "config/NCTBinaryReader.h"

#include <cstring>
#include <stdexcept>

namespace Framework {

void NCTBinaryReader::RefuseOpen(std::span<const uint8_t> buffer, int32_t offset, int32_t size) {
    throw std::invalid_argument("invalid parameter, " + std::to_string(offset) + "," +
                                std::to_string(size) + "," + std::to_string(buffer.size()) + "," +
                                std::to_string(int64_t{offset} + size));
}

bool NCTBinaryReader::ReadBytes(std::span<uint8_t> dest, int32_t n) {
    // Checked before Take, so a destination that is too small does not consume input.
    if (n < 0 || static_cast<size_t>(n) > dest.size()) return false;
    const uint8_t* at = Take(n);
    if (!at) return false;
    if (n > 0) std::memcpy(dest.data(), at, static_cast<size_t>(n));
    return true;
}

bool NCTBinaryReader::ReadString(std::string& value) {
    value.clear();
    const int32_t start = m_BufferPosition;
    int32_t length = 0;
    if (!ReadInt(length)) return false;
    const uint8_t* at = Take(length);
    if (!at) {
        // Goes back before the length prefix, so a string that is cut short leaves the position
        // where the call began.
        m_BufferPosition = start;
        return false;
    }
    value.assign(reinterpret_cast<const char*>(at), static_cast<size_t>(length));
    return true;
}

bool NCTBinaryReader::CompareByteArray(std::span<const uint8_t> a, int32_t offsetA,
                                       std::span<const uint8_t> b, int32_t offsetB, int32_t count) {
    if (offsetA < 0 || offsetB < 0 || count < 0) return false;
    const auto fits = [count](std::span<const uint8_t> s, int32_t offset) {
        // Widened to 64 bits, since offset plus count could overflow int32 and pass the check.
        return int64_t{offset} + count <= static_cast<int64_t>(s.size());
    };
    if (!fits(a, offsetA) || !fits(b, offsetB)) return false;
    return count == 0 || std::memcmp(a.data() + offsetA, b.data() + offsetB, count) == 0;
}

}  // namespace Framework
