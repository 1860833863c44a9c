#pragma once
// A small little-endian reader over a window of a byte buffer. Every read
// checks the window and the buffer and answers false (with a zero value)
// instead of reading past either, so a corrupt table can never make the host
// read outside the bytes it was given.
//
// The reader does not own its bytes: it is a short-lived view, valid only
// while the buffer's owner keeps the buffer. Copy values out; never keep a
// reader over a page buffer beyond the call that made it.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace Framework {

class NCTBinaryReader {
public:
    NCTBinaryReader() = default;

    // Window [offset, offset + size) of the buffer; position = origin =
    // offset. A negative offset or size raises std::invalid_argument
    // "invalid parameter, offset,size,bufferLength,offset+size". The window
    // is not compared with the buffer here: every read tests both.
    void Open(std::span<const uint8_t> buffer, int32_t offset, int32_t size) {
        if (offset < 0 || size < 0) RefuseOpen(buffer, offset, size);
        m_Buffer = buffer;
        m_BufferSize = size;
        m_BufferPosition = offset;
        m_BufferOriginPosition = offset;
    }
    void Open(std::span<const uint8_t> buffer, int32_t size) { Open(buffer, 0, size); }
    // Back to no buffer: every read fails.
    void Clear() { *this = NCTBinaryReader(); }

    std::span<const uint8_t> Buffer() const { return m_Buffer; }
    int32_t Position() const { return m_BufferPosition; }
    int32_t BufferSize() const { return m_BufferSize; }
    int32_t OriginPosition() const { return m_BufferOriginPosition; }
    // Bytes left in the window (never negative).
    int32_t Available() const {
        const int64_t left = int64_t{m_BufferSize} + m_BufferOriginPosition - m_BufferPosition;
        return static_cast<int32_t>(std::max<int64_t>(left, 0));
    }

    // The reads every row and key lookup makes, kept inline.
    bool ReadBytes(std::span<uint8_t> dest, int32_t n);
    bool ReadByte(int8_t& value) { return ReadLittleEndian(value); }
    bool ReadBool(bool& value) {
        uint8_t byte = 0;
        const bool ok = ReadLittleEndian(byte);
        value = byte != 0;
        return ok;
    }
    bool ReadShort(int16_t& value) { return ReadLittleEndian(value); }
    bool ReadUShort(uint16_t& value) { return ReadLittleEndian(value); }
    bool ReadInt(int32_t& value) { return ReadLittleEndian(value); }
    bool ReadInt64(int64_t& value) { return ReadLittleEndian(value); }
    bool ReadFloat(float& value) { return ReadLittleEndian(value); }
    // An int32 byte length, then that many bytes of UTF-8 (kept as they are).
    bool ReadString(std::string& value);
    bool SkipBytes(int32_t n) { return Take(n) != nullptr; }

    // True when both offsets and the count are not negative, both ranges lie
    // inside their buffers and the bytes are equal.
    static bool CompareByteArray(std::span<const uint8_t> a, int32_t offsetA,
                                 std::span<const uint8_t> b, int32_t offsetB, int32_t count);

private:
    [[noreturn]] static void RefuseOpen(std::span<const uint8_t> buffer, int32_t offset,
                                        int32_t size);

    // The next n bytes, advancing past them; null when they are not there.
    const uint8_t* Take(int32_t n) {
        if (m_Buffer.data() == nullptr || n < 0 || n > Available()) return nullptr;
        if (int64_t{m_BufferPosition} + n > static_cast<int64_t>(m_Buffer.size())) return nullptr;
        const uint8_t* at = m_Buffer.data() + m_BufferPosition;
        m_BufferPosition += n;
        return at;
    }

    template <class T>
    bool ReadLittleEndian(T& value) {
        static_assert(std::endian::native == std::endian::little, "the format is little-endian");
        value = T{};
        const uint8_t* at = Take(sizeof(T));
        if (!at) return false;
        std::memcpy(&value, at, sizeof(T));
        return true;
    }

    std::span<const uint8_t> m_Buffer;
    int32_t m_BufferSize = 0;
    int32_t m_BufferPosition = 0;
    int32_t m_BufferOriginPosition = 0;
};

}  // namespace Framework
