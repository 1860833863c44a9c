#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <streambuf>
#include <vector>

#include "files/RecyclableMemoryStream.h"

// One buffer, read and written in place, with one position for both. Only
// the get area is used: every write goes through xsputn, which writes at the
// read position and moves it on, so the two can never drift apart.
class RecyclableMemoryStream::Buffer : public std::streambuf {
public:
    explicit Buffer(RecyclableMemoryStreamManager& manager) : manager_(manager) {}
    ~Buffer() override;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    std::size_t Length() const { return length_; }
    void SetLength(std::size_t length);
    std::span<uint8_t> Content() { return std::span(bytes_.data(), length_); }

protected:
    int_type underflow() override;
    std::streamsize xsputn(const char_type* text, std::streamsize count) override;
    int_type overflow(int_type c) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    char* Base() { return reinterpret_cast<char*>(bytes_.data()); }
    std::size_t Position() const { return static_cast<std::size_t>(gptr() - eback()); }
    void Reserve(std::size_t capacity);
    void Place(std::size_t position);

    RecyclableMemoryStreamManager& manager_;
    std::vector<uint8_t> bytes_;
    std::size_t length_ = 0;
};
