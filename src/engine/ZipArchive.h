#pragma once
// Zip archives: asset bundles are zip files and so are patch archives. The
// reader does not judge entry names; whoever unpacks to disk must refuse
// names that leave the target folder.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Orvel {

class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ZipEntryInfo {
    std::string name;  // as stored ("a/b.txt"; folders end in "/")
    uint64_t size = 0;  // uncompressed size the directory claims
    uint64_t compressedSize = 0;
    bool isDirectory = false;
    bool isSymlink = false;  // the unix mode of the external attributes says link
    int64_t mtime = 0;  // seconds since the epoch
};

// A read-only zip file or in-memory zip; entries in directory order.
class ZipReader {
public:
    static ZipReader Open(const std::string& path, const std::string& password = {});
    static ZipReader FromMemory(std::vector<uint8_t> bytes, const std::string& password = {});

    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;
    ~ZipReader();

    size_t EntryCount() const { return entries_.size(); }
    const ZipEntryInfo& Entry(size_t index) const { return entries_.at(index); }
    std::optional<size_t> Find(std::string_view name) const;

    // The whole entry. Throws ZipError when it holds more than maxSize bytes
    // or its data is corrupt.
    std::vector<uint8_t> Read(size_t index, uint64_t maxSize = UINT64_MAX) const;
    // The entry's bytes in pieces, for entries too big to hold. Throws
    // ZipError on corrupt data or once more than maxSize bytes come out (the
    // directory's size can lie).
    void ReadTo(size_t index, const std::function<void(std::span<const uint8_t>)>& sink,
                uint64_t maxSize = UINT64_MAX) const;

private:
    struct Impl;
    explicit ZipReader(std::unique_ptr<Impl> impl);
    void LoadEntries();

    std::unique_ptr<Impl> impl_;
    std::vector<ZipEntryInfo> entries_;
};

// Writes a new zip file; Close() finishes it (the destructor finishes it too
// and swallows errors). Entries keep the order they were added in, and every
// entry carries a given time or the writer's fixed one, so the same content
// always gives the same bytes: bundles, catalogues and patches are compared by
// digest, and a clock stamp would change them from build to build.
class ZipWriter {
public:
    // SOURCE_DATE_EPOCH when it holds a plain count of seconds (as
    // reproducible-build tools set it), otherwise 2000-01-01 00:00:00 UTC.
    static int64_t DefaultEntryTime();

    // Replaces an existing file. Throws ZipError.
    static ZipWriter Create(const std::string& path);

    ZipWriter(ZipWriter&&) noexcept;
    ZipWriter& operator=(ZipWriter&&) noexcept;
    ~ZipWriter();

    // mtime: seconds since the epoch; none takes DefaultEntryTime().
    void Add(const std::string& name, std::span<const uint8_t> bytes, int deflateLevel = 6,
             std::optional<int64_t> mtime = std::nullopt);
    void Add(const std::string& name, std::string_view text, int deflateLevel = 6,
             std::optional<int64_t> mtime = std::nullopt);
    void AddDirectory(const std::string& name);
    // A link entry; archives carry them, unpackers must refuse them.
    void AddSymlink(const std::string& name, const std::string& target);
    void Close();

private:
    struct Impl;
    explicit ZipWriter(std::unique_ptr<Impl> impl);
    void SetEntryTime(uint64_t entry, std::optional<int64_t> mtime, const std::string& name);

    std::unique_ptr<Impl> impl_;
};

}  // namespace Orvel
