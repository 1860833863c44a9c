#pragma once
// Reads files of the package folder by logical name. Names come from scripts,
// so a name is accepted only when it stays inside the folder: relative,
// "/"-separated, without "..", backslashes or NUL, and still inside the folder
// once symbolic links are resolved. Every read opens its own descriptor, so
// one reader serves any number of threads.
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace Native {

class PackageReader {
public:
    // Failure answers; callers need only test for a negative value.
    static constexpr int32_t kRefused = -1;       // empty, absolute or escaping name
    static constexpr int32_t kUnreadable = -2;    // missing, not a regular file, read error
    static constexpr int32_t kTooLarge = -3;      // longer than INT32_MAX bytes
    static constexpr int32_t kBadArguments = -4;  // negative offset or count, or no root

    explicit PackageReader(std::filesystem::path root);

    const std::filesystem::path& Root() const { return root_; }

    // Whether `name` is a well-formed name inside the folder (lexically).
    static bool IsAcceptableName(std::string_view name);

    // The file's length, or a negative failure.
    int32_t Length(std::string_view name) const;
    // Reads up to `count` bytes from the file's start into buffer + offset and
    // answers the count read, or a negative failure.
    int32_t Read(std::string_view name, uint8_t* buffer, int32_t offset, int32_t count) const;

private:
    std::filesystem::path root_;
};

}  // namespace Native
