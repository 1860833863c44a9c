#include "config/NCTBinaryReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace Framework {

void NCTBinaryReader::Open(std::span<const uint8_t> buffer, int32_t offset, int32_t size) {
    if (offset < 0 || size < 0) {
        throw std::invalid_argument("invalid parameter, " + std::to_string(offset) + "," +
                                    std::to_string(size) + "," + std::to_string(buffer.size()) +
                                    "," + std::to_string(int64_t{offset} + size));
    }
    m_Buffer = buffer;
    m_BufferSize = size;
    m_BufferPosition = offset;
    m_BufferOriginPosition = offset;
}

int32_t NCTBinaryReader::Available() const {
    const int64_t left = int64_t{m_BufferSize} + m_BufferOriginPosition - m_BufferPosition;
    return static_cast<int32_t>(std::max<int64_t>(left, 0));
}

const uint8_t* NCTBinaryReader::Take(int32_t n) {
    if (m_Buffer.data() == nullptr || n < 0 || n > Available()) return nullptr;
    if (int64_t{m_BufferPosition} + n > static_cast<int64_t>(m_Buffer.size())) return nullptr;
    const uint8_t* at = m_Buffer.data() + m_BufferPosition;
    m_BufferPosition += n;
    return at;
}

template <class T>
bool NCTBinaryReader::ReadLittleEndian(T& value) {
    static_assert(std::endian::native == std::endian::little, "the format is little-endian");
    value = T{};
    const uint8_t* at = Take(sizeof(T));
    if (!at) return false;
    std::memcpy(&value, at, sizeof(T));
    return true;
}

bool NCTBinaryReader::ReadBytes(std::span<uint8_t> dest, int32_t n) {
    if (n < 0 || static_cast<size_t>(n) > dest.size()) return false;
    const uint8_t* at = Take(n);
    if (!at) return false;
    if (n > 0) std::memcpy(dest.data(), at, static_cast<size_t>(n));
    return true;
}

bool NCTBinaryReader::ReadByte(int8_t& value) {
    return ReadLittleEndian(value);
}

bool NCTBinaryReader::ReadBool(bool& value) {
    uint8_t byte = 0;
    const bool ok = ReadLittleEndian(byte);
    value = byte != 0;
    return ok;
}

bool NCTBinaryReader::ReadShort(int16_t& value) {
    return ReadLittleEndian(value);
}
bool NCTBinaryReader::ReadUShort(uint16_t& value) {
    return ReadLittleEndian(value);
}
bool NCTBinaryReader::ReadInt(int32_t& value) {
    return ReadLittleEndian(value);
}
bool NCTBinaryReader::ReadInt64(int64_t& value) {
    return ReadLittleEndian(value);
}
bool NCTBinaryReader::ReadFloat(float& value) {
    return ReadLittleEndian(value);
}

bool NCTBinaryReader::ReadString(std::string& value) {
    value.clear();
    const int32_t start = m_BufferPosition;
    int32_t length = 0;
    if (!ReadInt(length)) return false;
    const uint8_t* at = Take(length);
    if (!at) {
        m_BufferPosition = start;
        return false;
    }
    value.assign(reinterpret_cast<const char*>(at), static_cast<size_t>(length));
    return true;
}

bool NCTBinaryReader::SkipBytes(int32_t n) {
    return Take(n) != nullptr;
}

bool NCTBinaryReader::CompareByteArray(std::span<const uint8_t> a, int32_t offsetA,
                                       std::span<const uint8_t> b, int32_t offsetB, int32_t count) {
    if (offsetA < 0 || offsetB < 0 || count < 0) return false;
    const auto fits = [count](std::span<const uint8_t> s, int32_t offset) {
        return int64_t{offset} + count <= static_cast<int64_t>(s.size());
    };
    if (!fits(a, offsetA) || !fits(b, offsetB)) return false;
    return count == 0 || std::memcmp(a.data() + offsetA, b.data() + offsetB, count) == 0;
}

}  // namespace Framework
