/*
 * Holds a zero-filled byte block whose length is fixed at construction and copies strings into it.
 * Reads go through checks against that length: GetByte tests its index directly, while GetString
 * resolves its optional offset and count through Checked, which also serves callers that need a
 * range before filling the buffer.
 */
#include "native/ByteBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

std::string Describe(int32_t offset, int32_t count, int32_t length) {
    return "offset " + std::to_string(offset) + " and count " + std::to_string(count) +
           " do not lie inside a buffer of " + std::to_string(length) + " bytes";
}

}  // namespace

ByteBuffer::ByteBuffer(int32_t length) {
    if (length < 0) throw std::out_of_range("a buffer of " + std::to_string(length) + " bytes");
    // One byte at least, so that even an empty buffer has an address.
    data_ = std::make_unique<uint8_t[]>(std::max<std::size_t>(static_cast<std::size_t>(length), 1));
    length_ = length;
}

std::shared_ptr<ByteBuffer> ByteBuffer::FromString(std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        throw std::length_error("a text of " + std::to_string(bytes.size()) +
                                " bytes is too long for a buffer");
    auto buffer = std::make_shared<ByteBuffer>(static_cast<int32_t>(bytes.size()));
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(buffer->data_.get(), bytes.data(), bytes.size());
    return buffer;
}

uint8_t ByteBuffer::GetByte(int32_t index) const {
    if (index < 0 || index >= length_)
        throw std::out_of_range("index " + std::to_string(index) + " outside a buffer of " +
                                std::to_string(length_) + " bytes");
    return data_[static_cast<std::size_t>(index)];
}

std::string_view ByteBuffer::GetString(std::optional<int32_t> offset,
                                       std::optional<int32_t> count) const {
    const Range range = Checked(offset, count);
    return {reinterpret_cast<const char*>(data_.get()) + range.offset,
            static_cast<std::size_t>(range.count)};
}

ByteBuffer::Range ByteBuffer::Checked(std::optional<int32_t> offset,
                                      std::optional<int32_t> count) const {
    const int32_t at = offset.value_or(0);
    // The rest of the buffer; 64 bits, as a negative offset would overflow.
    const int64_t rest = std::max<int64_t>(int64_t{length_} - at, 0);
    // In a 10-byte buffer, offset 4 without a count gives 6. Offset -5 gives a rest of 15, capped
    // to 10 so that the cast fits; the test below then refuses the offset.
    const int32_t n = count ? *count : static_cast<int32_t>(std::min<int64_t>(rest, length_));
    // Comparing n with length_ - at avoids the overflow that at + n could have. An offset equal to
    // the length passes with count 0, giving an empty range.
    if (at < 0 || n < 0 || at > length_ || n > length_ - at)
        throw std::out_of_range(Describe(at, n, length_));
    return {at, n};
}
