#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "core/SharedBytePool.h"

namespace Framework {

// A buffer handed to the platform side, which fills it with a file's bytes.
// The platform calls it as "com.orvel.androidplugin.FileReadCallback"
// whatever name it is made with.
class FileReadCallback {
public:
    static constexpr const char* kInterfaceName = "com.orvel.androidplugin.FileReadCallback";

    explicit FileReadCallback(const std::string& interfaceName);
    ~FileReadCallback();
    FileReadCallback(const FileReadCallback&) = delete;
    FileReadCallback& operator=(const FileReadCallback&) = delete;

    const std::string& InterfaceName() const { return interfaceName_; }

    // A buffer of at least fileSize bytes from the shared byte pool, kept in
    // `buffer` (a buffer kept before goes back to the pool).
    std::span<uint8_t> GetBuffer(int32_t fileSize);
    // Gives the kept buffer back to the pool, once.
    void Dispose();

    SharedBytePool::Buffer buffer;
    bool isDisposed = false;

private:
    std::string interfaceName_;
};

}  // namespace Framework
