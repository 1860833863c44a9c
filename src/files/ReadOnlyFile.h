#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Framework {

// A regular file open for reading, closed when the object goes. Errors are
// std::system_error naming the path and the reason.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    const std::string& Path() const { return path_; }
    int64_t Length() const;
    // Fills `into` from the current position; fewer bytes only at the end of
    // the file. Answers the count read.
    std::size_t Read(std::span<uint8_t> into);

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace Framework
