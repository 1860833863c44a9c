#pragma once
// A fixed-length block of bytes that scripts hold: the buffer a byte read
// fills, and the way bytes go to and from Lua strings.
//
//     local buffer = Host.ByteBuffer(Host.Framework.FileUtils.ReadAllBytes(path))
//     Host.Framework.FileUtils.ReadAllBytes(path, buffer, 0, buffer.Length)
//     local head = buffer:GetString(0, 4)
//
// Indexes and offsets count from 0, as the reads' offsets do. Every index,
// offset and count is checked against the length: a bad one throws
// std::out_of_range (a script error), never touches memory past the end.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

class ByteBuffer {
public:
    // A range of the buffer, checked.
    struct Range {
        int32_t offset = 0;
        int32_t count = 0;
    };

    // Zero-filled. A negative length throws std::out_of_range.
    explicit ByteBuffer(int32_t length);
    // A copy of the bytes; more than a 32-bit length throws std::length_error.
    static std::shared_ptr<ByteBuffer> FromString(std::string_view bytes);

    int32_t Length() const noexcept { return length_; }
    uint8_t GetByte(int32_t index) const;
    // The bytes of the range as a view of the buffer, valid while it lives.
    std::string_view GetString(std::optional<int32_t> offset, std::optional<int32_t> count) const;

    // [offset, offset + count), by default from 0 and to the end.
    Range Checked(std::optional<int32_t> offset, std::optional<int32_t> count) const;

    // All the bytes. data() is never null, even for an empty buffer: to the
    // byte reads a null buffer means no buffer at all (the length query).
    std::span<uint8_t> Bytes() noexcept { return {data_.get(), static_cast<std::size_t>(length_)}; }
    std::span<const uint8_t> Bytes() const noexcept {
        return {data_.get(), static_cast<std::size_t>(length_)};
    }

private:
    std::unique_ptr<uint8_t[]> data_;
    int32_t length_ = 0;
};

// A script's byte read (name, buffer, offset, count) on a host reader
// read(bytes, offset, count): without a buffer it asks for the length; with
// one it fills [offset, offset + count) of it (by default all of it), checked
// before anything is read.
template <class Read>
int32_t ReadIntoBuffer(const std::optional<std::shared_ptr<ByteBuffer>>& buffer,
                       std::optional<int32_t> offset, std::optional<int32_t> count, Read read) {
    if (!buffer) return read(std::span<uint8_t>{}, offset.value_or(0), count.value_or(0));
    const ByteBuffer::Range range = (*buffer)->Checked(offset, count);
    return read((*buffer)->Bytes(), range.offset, range.count);
}
