#pragma once
// MD5 digests as every integrity check of the file code compares them: 32
// uppercase hexadecimal characters, two per byte in byte order. Files and
// streams go through the digest in large chunks, never read whole.
#include <cstdint>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/Task.h"

namespace Framework {

class ReadOnlyFile;

class MD5Utils {
public:
    MD5Utils() = delete;

    // Each byte as two uppercase hexadecimal digits; empty for no bytes.
    static std::string ByteToHexStr(std::span<const uint8_t> bytes);

    static std::string GetMD5(std::span<const uint8_t> bytes);
    // The digest of the text's bytes (UTF-8).
    static std::string GetMD5(std::string_view text);

    // Raises std::system_error for a missing or unreadable file.
    static std::string GetFileMD5(const std::string& filePath);
    // From the file's current position to its end.
    static std::string GetFileMD5(ReadOnlyFile& file);
    // From the stream's current position to its end; the stream is left at
    // its end (its end-of-file state cleared) and stays open. A stream that
    // fails while reading raises std::runtime_error.
    static std::string GetFileMD5(std::istream& stream);

    // The same on a worker thread; the task completes on the main thread in a
    // later frame, or fails with the error.
    static Orvel::Task<std::string> GetFileMD5Async(std::string filePath);
    // The task shares the stream, so it stays alive until the digest is done.
    static Orvel::Task<std::string> GetFileMD5Async(std::shared_ptr<std::istream> stream);
};

}  // namespace Framework
