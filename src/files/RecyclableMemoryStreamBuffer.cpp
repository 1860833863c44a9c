/*
 * Keeps the stream's content in one rented vector. The vector's size is the capacity, while
 * length_ marks how much of it is content. Writes, seeks and length changes end in Place, which
 * rebuilds the read pointers, and Reserve swaps in a larger vector when the content outgrows the
 * present one.
 */
#include "files/RecyclableMemoryStreamBuffer.h"

#include <algorithm>
#include <utility>

#include "files/RecyclableMemoryStreamManager.h"

RecyclableMemoryStream::Buffer::~Buffer() {
    manager_.ReturnBuffer(std::move(bytes_));
}

void RecyclableMemoryStream::Buffer::SetLength(std::size_t length) {
    Reserve(length);
    // The storage past the old end may hold bytes from an earlier cut or use, so it is zeroed
    // before it becomes content.
    if (length > length_) std::fill(bytes_.begin() + length_, bytes_.begin() + length, 0);
    const std::size_t position = std::min(Position(), length);
    length_ = length;
    Place(position);
}

RecyclableMemoryStream::Buffer::int_type RecyclableMemoryStream::Buffer::underflow() {
    return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
}

std::streamsize RecyclableMemoryStream::Buffer::xsputn(const char_type* text,
                                                       std::streamsize count) {
    if (count <= 0) return 0;
    const std::size_t position = Position();
    const auto size = static_cast<std::size_t>(count);
    Reserve(position + size);
    std::copy_n(text, size, Base() + position);
    // Writing inside the content keeps its length: 3 bytes at position 4 of 10 leave length 10 and
    // position 7.
    length_ = std::max(length_, position + size);
    Place(position + size);
    return count;
}

RecyclableMemoryStream::Buffer::int_type RecyclableMemoryStream::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char_type ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
}

RecyclableMemoryStream::Buffer::pos_type RecyclableMemoryStream::Buffer::seekoff(
    off_type offset, std::ios_base::seekdir dir,
    std::ios_base::openmode /*which: one position serves both*/) {
    off_type from = 0;
    if (dir == std::ios_base::end) from = static_cast<off_type>(length_);
    if (dir == std::ios_base::cur) from = static_cast<off_type>(Position());
    const off_type target = from + offset;
    // The end itself is a valid position: with 10 bytes, 10 is accepted, while 11 or -1 answers -1
    // and moves nothing.
    if (target < 0 || target > static_cast<off_type>(length_)) return pos_type(off_type(-1));
    Place(static_cast<std::size_t>(target));
    return pos_type(target);
}

RecyclableMemoryStream::Buffer::pos_type RecyclableMemoryStream::Buffer::seekpos(
    pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

void RecyclableMemoryStream::Buffer::Reserve(std::size_t capacity) {
    if (capacity <= bytes_.size()) return;
    // Read before the swap, since the stream pointers still refer to the old vector.
    const std::size_t position = Position();
    // At least doubling keeps many small writes from copying the content each time: a full 100
    // bytes needing 101 asks for 200.
    std::vector<uint8_t> bigger = manager_.RentBuffer(std::max(capacity, bytes_.size() * 2));
    std::copy_n(bytes_.begin(), length_, bigger.begin());
    manager_.ReturnBuffer(std::move(bytes_));
    bytes_ = std::move(bigger);
    Place(position);
}

void RecyclableMemoryStream::Buffer::Place(std::size_t position) {
    char* base = Base();
    setg(base, base + position, base + length_);
}
