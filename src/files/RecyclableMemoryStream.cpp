/*
 * Ties a standard stream to its pooled buffer and passes length and content requests on to it.
 */
#include "files/RecyclableMemoryStream.h"

#include "files/RecyclableMemoryStreamBuffer.h"

RecyclableMemoryStream::RecyclableMemoryStream(RecyclableMemoryStreamManager& manager)
    : std::iostream(nullptr), buffer_(std::make_unique<Buffer>(manager)) {
    // The base is constructed before buffer_ exists; attaching it here also clears the error state
    // a null buffer sets.
    rdbuf(buffer_.get());
}

RecyclableMemoryStream::~RecyclableMemoryStream() = default;

std::size_t RecyclableMemoryStream::Length() const {
    return buffer_->Length();
}

void RecyclableMemoryStream::SetLength(std::size_t length) {
    buffer_->SetLength(length);
}

std::span<uint8_t> RecyclableMemoryStream::GetBuffer() {
    return buffer_->Content();
}
