/*
 * Lends a pooled buffer to the caller of GetBuffer and gives it back on the next request, on
 * Dispose or at destruction, so at most one is held.
 */
#include "files/FileReadCallback.h"

#include <stdexcept>
#include <utility>

namespace Framework {

FileReadCallback::FileReadCallback(const std::string& /*interfaceName*/)
    : interfaceName_(kInterfaceName) {}

FileReadCallback::~FileReadCallback() {
    try {
        SharedBytePool::Shared().Return(std::move(buffer));
    } catch (const std::invalid_argument&) {
        // A buffer put into the public field by hand is not the pool's: freed.
    }
}

std::span<uint8_t> FileReadCallback::GetBuffer(int32_t fileSize) {
    // Checked before the cast to std::size_t, where -1 would become a huge request, and before the
    // kept buffer is given up.
    if (fileSize < 0)
        throw std::invalid_argument("FileReadCallback.GetBuffer: negative size " +
                                    std::to_string(fileSize));
    SharedBytePool::Shared().Return(std::move(buffer));
    buffer = SharedBytePool::Shared().Rent(static_cast<std::size_t>(fileSize));
    return buffer;
}

void FileReadCallback::Dispose() {
    if (isDisposed) return;
    isDisposed = true;
    SharedBytePool::Shared().Return(std::move(buffer));
    // Leaves a definite empty buffer, whatever the move left behind.
    buffer = {};
}

}  // namespace Framework
