#pragma once
// The catalogue of every data file the game reads by logical name, stored as
// "files.dbx". A catalogue is filled on one thread and afterwards only read,
// so nothing here locks.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Shared by its holders: a view of its entries handed out on its own keeps
// the catalogue alive through a share of it.
class FileDatabase : public std::enable_shared_from_this<FileDatabase> {
public:
    // Where an entry's file lives.
    enum class PathType : int32_t {
        NotExsit = 0,
        BaseContent = 1,
        RemoteDebug = 2,
        AssetPack = 3,
        Web = 4,
        Mix = 5,
    };

    // How an entry differs from the application package.
    enum class FileModifyType : int32_t {
        None = 0,
        Add = 1,
        Modify = 2,
        Delete = 3,
    };

    // One entry. Held by shared_ptr so that a merged catalogue holds the very
    // entries of its inputs.
    struct FileDescription {
        std::string Name;
        FileModifyType ModifyType = FileModifyType::None;
        std::optional<std::string> MD5;  // 32 uppercase hex digits once set
        int32_t Size = 0;
        FileDatabase::PathType PathType = FileDatabase::PathType::NotExsit;
        std::string BasePathAssetPack;
        std::string BasePathWeb;

        bool operator==(const FileDescription&) const = default;
    };
    using Entry = std::shared_ptr<FileDescription>;

    // Entries by name, iterated in the order they were added. Names compare
    // exactly (case-sensitive) and are added once. The index is a flat
    // open-addressing table over positions in the entry list, keyed by each
    // entry's own Name, so a name is stored once; an entry's Name must not
    // change once it is added.
    class FileDescriptionMap {
    public:
        // The entry, or nullptr.
        Entry Find(std::string_view name) const;
        bool Contains(std::string_view name) const { return Locate(name, Hash(name)) != kNone; }
        size_t size() const { return entries_.size(); }
        bool empty() const { return entries_.empty(); }
        auto begin() const { return entries_.cbegin(); }
        auto end() const { return entries_.cend(); }

    private:
        friend class FileDatabase;
        // Throws std::invalid_argument when the name is present already.
        void Add(Entry entry);
        void reserve(size_t count);

        struct Slot {
            uint32_t hash = 0;
            uint32_t position = 0;  // index into entries_ + 1; 0 marks a free slot
        };
        static constexpr size_t kNone = static_cast<size_t>(-1);
        static uint32_t Hash(std::string_view name) noexcept;
        // The slot holding name, or kNone.
        size_t Locate(std::string_view name, uint32_t hash) const noexcept;
        void Rehash(size_t slotCount);
        void Place(Slot slot) noexcept;

        std::vector<Entry> entries_;
        std::vector<Slot> slots_;  // a power of two long, at most half full
    };

    // Bounds-checked reads of the file's encodings from bytes in memory.
    // Every failure throws std::runtime_error; a length or count is checked
    // against the bytes left before anything is allocated for it.
    class BinaryReader {
    public:
        explicit BinaryReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
        bool ReadBoolean();
        int32_t ReadInt32();
        // A 7-bit length-prefixed UTF-8 text.
        std::string ReadString();
        size_t Remaining() const { return bytes_.size() - position_; }

    private:
        uint8_t ReadByte();
        int32_t Read7BitEncodedInt();
        std::span<const uint8_t> bytes_;
        size_t position_ = 0;
    };

    // Appends the file's encodings to a byte buffer.
    class BinaryWriter {
    public:
        explicit BinaryWriter(std::vector<uint8_t>& out) : out_(out) {}
        void WriteBoolean(bool value) { out_.push_back(value ? 1 : 0); }
        void WriteInt32(int32_t value);
        void WriteString(std::string_view text);

    private:
        void Write7BitEncodedInt(uint32_t value);
        std::vector<uint8_t>& out_;
    };

    FileDatabase() = default;
    // Catalogues share entries on purpose (Merge) but are never copied whole.
    FileDatabase(const FileDatabase&) = delete;
    FileDatabase& operator=(const FileDatabase&) = delete;

    bool IsPatch = false;  // lists changes only
    std::vector<std::string> AssetPackNames;
    int32_t Version = 1;  // stored and loaded; nothing checks it

    const FileDescriptionMap& FileDescriptions() const { return m_FileDescriptions; }

    // Adds the entries of the catalogue file at the full path fileName. A
    // file outside the package that cannot be read or parsed logs an error
    // and answers false; a package file that does not parse throws.
    bool LoadFromFile(const std::string& fileName);
    // Reads one catalogue from the stream's position or from bytes in memory;
    // true on success, otherwise throws. Bytes after the counted records are
    // ignored. Entries read before an error stay.
    bool LoadFromStream(std::istream& stream);
    bool LoadFromStream(std::span<const uint8_t> bytes);

    // Every entry needs a digest. The whole catalogue is encoded before the
    // file or stream is touched, so an entry without one throws and leaves an
    // existing file intact; a failed write throws too.
    void SaveToFile(const std::string& fileName) const;
    void SaveToStream(std::ostream& stream) const;
    // The listing for people, by convention "files.csv" beside "files.dbx".
    void SaveToCSV(const std::string& fileName) const;

    void WriteHeader(BinaryWriter& writer) const;
    static void WriteFileDescription(BinaryWriter& writer, const FileDescription& entry);
    void ReadHeader(BinaryReader& reader);
    static void ReadFileDescription(BinaryReader& reader, FileDescription& entry);

    // The entry of an unchanged package file: no digest yet, size 0.
    Entry AddStreamingAssetFile(const std::string& name);
    Entry AddPersistentDataFile(const std::string& name, FileModifyType modifyType,
                                std::optional<std::string> md5, int32_t size);
    // False when the name is absent.
    bool SetFileMD5Size(std::string_view name, std::string md5, int32_t size);

    // The full catalogue source with the patch catalogue applied; nullptr
    // (with a logged error) when source is absent or a patch, or patch is
    // absent or not a patch.
    static std::shared_ptr<FileDatabase> Merge(const FileDatabase* source,
                                               const FileDatabase* patch);
    // The patch catalogue of the changes that turn this catalogue into dest.
    std::shared_ptr<FileDatabase> CompareTo(const FileDatabase& dest) const;

private:
    void Add(Entry entry) { m_FileDescriptions.Add(std::move(entry)); }
    bool LoadFromPackage(const std::string& fileName);
    std::vector<uint8_t> Encode() const;

    FileDescriptionMap m_FileDescriptions;
};
