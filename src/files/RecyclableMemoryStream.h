#pragma once
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <span>

class RecyclableMemoryStreamManager;

// A memory stream whose buffer comes from a RecyclableMemoryStreamManager and
// goes back to it when the stream goes. One buffer holds the content and one
// position serves reads and writes; seeking stays within the content.
class RecyclableMemoryStream : public std::iostream {
public:
    explicit RecyclableMemoryStream(RecyclableMemoryStreamManager& manager);
    ~RecyclableMemoryStream() override;
    RecyclableMemoryStream(const RecyclableMemoryStream&) = delete;
    RecyclableMemoryStream& operator=(const RecyclableMemoryStream&) = delete;

    std::size_t Length() const;
    // Grows (with zero bytes) or cuts the content; positions past the new end
    // move to it.
    void SetLength(std::size_t length);
    // The content, to fill or read in place; valid until the stream grows.
    std::span<uint8_t> GetBuffer();

private:
    class Buffer;
    std::unique_ptr<Buffer> buffer_;
};
