/*
 * Loads, saves, merges and compares catalogues of files, each held as a list in insertion order
 * with a hash index over it. Loading takes the whole input as bytes, parses a header and a count,
 * then adds each record through the same duplicate check that entries built in code pass. Saving
 * encodes everything in memory in the mirrored field order before any output is written. CompareTo
 * produces a patch of differences and Merge applies a patch to a full catalogue; both walk one
 * catalogue while looking names up in the other.
 */
#include "files/FileDatabase.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "core/AppPath.h"
#include "core/Log.h"
#include "core/LuaNative.h"
#include "files/FileUtils.h"
#include "files/RecyclableMemoryStreamManagerPool.h"

namespace {

using Log = Common::Log;

// Stored as a length-prefixed text, so a file begins with the byte 6 followed by these six
// letters.
constexpr std::string_view kMagic = "FileDB";

// The smallest record: four empty texts (one length byte each) and three
// int32 fields.
constexpr size_t kMinRecordBytes = 4 + 3 * sizeof(int32_t);

[[noreturn]] void ThrowEndOfStream() {
    throw std::runtime_error("unexpected end of file database");
}

std::vector<uint8_t> ReadRest(std::istream& stream) {
    std::vector<uint8_t> bytes;
    char chunk[64 * 1024];
    // The last read normally comes up short and sets the fail state, so gcount is tested too;
    // without it the tail would be lost. A stream of 100000 bytes arrives as 65536 and then 34464.
    while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0)
        bytes.insert(bytes.end(), chunk, chunk + stream.gcount());
    // Reaching the end also sets the fail state, so only a bad stream counts as an error here.
    if (stream.bad()) throw std::runtime_error("failed to read file database stream");
    return bytes;
}

void WriteAll(std::ostream& stream, const std::string_view bytes) {
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the check brings errors in buffered output to light here, while they can
    // still be thrown.
    stream.flush();
    if (!stream) throw std::runtime_error("failed to write file database");
}

// Opening discards what the file held, so the content must be complete before this is called.
void WriteFile(const std::string& fileName, const std::string_view bytes) {
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error("cannot create file " + fileName);
    WriteAll(file, bytes);
}

// Borrows the bytes without copying; the vector must outlive the view.
std::string_view AsText(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string ModifyTypeName(FileDatabase::FileModifyType type) {
    using T = FileDatabase::FileModifyType;
    switch (type) {
        case T::None:
            return "None";
        case T::Add:
            return "Add";
        case T::Modify:
            return "Modify";
        case T::Delete:
            return "Delete";
    }
    // Reached for numbers outside the enum, which a loaded file can contain; a type of 7 is
    // printed as "7".
    return std::to_string(static_cast<int32_t>(type));
}

bool ReplacesSourceEntry(FileDatabase::FileModifyType type) {
    return type == FileDatabase::FileModifyType::Add ||
           type == FileDatabase::FileModifyType::Modify;
}

}  // namespace

// ---- entries by name ----

uint32_t FileDatabase::FileDescriptionMap::Hash(std::string_view name) noexcept {
    // Folds the upper half of the hash into the 32 bits that are kept. The result is never saved,
    // so it may differ between platforms.
    const size_t hash = std::hash<std::string_view>{}(name);
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// Probes linearly from the hash's home slot and wraps at the end: with 16 slots, hash 31 starts at
// slot 15 and goes on at slot 0. The loop ends because the table keeps free slots, and a free slot
// proves absence because entries are never removed.
size_t FileDatabase::FileDescriptionMap::Locate(std::string_view name,
                                                uint32_t hash) const noexcept {
    if (slots_.empty()) return kNone;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.position == 0) return kNone;
        // The stored hash rules out most slots without touching their entries; the name still
        // decides, since different names can share a hash.
        if (slot.hash == hash && entries_[slot.position - 1]->Name == name) return i;
    }
}

FileDatabase::Entry FileDatabase::FileDescriptionMap::Find(std::string_view name) const {
    const size_t slot = Locate(name, Hash(name));
    return slot == kNone ? nullptr : entries_[slots_[slot].position - 1];
}

// Takes the first free slot without looking for an equal name, so the caller must have ruled out a
// duplicate and made room.
void FileDatabase::FileDescriptionMap::Place(Slot slot) noexcept {
    const size_t mask = slots_.size() - 1;
    size_t i = slot.hash & mask;
    while (slots_[i].position != 0) i = (i + 1) & mask;
    slots_[i] = slot;
}

// Each slot carries its hash, so no name is hashed again. Positions stay valid because the entry
// list is untouched, but home slots change with the mask. The slot count must be a power of two
// for that mask to work.
void FileDatabase::FileDescriptionMap::Rehash(size_t slotCount) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slotCount));
    for (const Slot& slot : old)
        if (slot.position != 0) Place(slot);
}

// The count is the total to hold, not an addition, and the table never shrinks. For 100 entries
// the slot count doubles from 16 to 256, the first power of two that reaches 200.
void FileDatabase::FileDescriptionMap::reserve(size_t count) {
    entries_.reserve(count);
    // Half full at most keeps the probe runs short.
    size_t slotCount = 16;
    while (slotCount < 2 * count) slotCount *= 2;
    if (slotCount > slots_.size()) Rehash(slotCount);
}

void FileDatabase::FileDescriptionMap::Add(Entry entry) {
    if (!entry) throw std::invalid_argument("a file database entry cannot be null");
    // A slot stores the index plus one in 32 bits, so the list must stay short enough for that sum
    // to fit.
    if (entries_.size() >= std::numeric_limits<uint32_t>::max() - 1)
        throw std::length_error("too many entries in file database");
    const uint32_t hash = Hash(entry->Name);
    if (Locate(entry->Name, hash) != kNone)
        throw std::invalid_argument("duplicate file name in file database: " + entry->Name);
    // Grows before the table would pass half full. The first entry creates 16 slots; the ninth
    // finds 18 > 16, reserves for 16 entries and so gets 32 slots.
    if (2 * (entries_.size() + 1) > slots_.size())
        reserve(std::max<size_t>(8, 2 * entries_.size()));
    // The push comes first: afterwards size() equals the new entry's index plus one, the very
    // value a slot stores.
    entries_.push_back(std::move(entry));
    Place({hash, static_cast<uint32_t>(entries_.size())});
}

// ---- the file's encodings ----

uint8_t FileDatabase::BinaryReader::ReadByte() {
    if (Remaining() < 1) ThrowEndOfStream();
    return bytes_[position_++];
}

bool FileDatabase::BinaryReader::ReadBoolean() {
    return ReadByte() != 0;
}

// Assembles the value from its lowest byte up, whatever the machine's byte order: 01 02 00 00
// reads as 1 + 2 * 256 = 513.
int32_t FileDatabase::BinaryReader::ReadInt32() {
    if (Remaining() < sizeof(int32_t)) ThrowEndOfStream();
    uint32_t value = 0;
    for (size_t i = 0; i < sizeof(int32_t); ++i)
        value |= uint32_t{bytes_[position_ + i]} << (8 * i);
    position_ += sizeof(int32_t);
    return static_cast<int32_t>(value);
}

// Each byte holds seven bits, lowest group first, and a set top bit means another byte follows. AC
// 02 reads as 0x2C + (2 << 7) = 44 + 256 = 300.
int32_t FileDatabase::BinaryReader::Read7BitEncodedInt() {
    uint32_t value = 0;
    for (int shift = 0; shift < 28; shift += 7) {
        const uint8_t byte = ReadByte();
        value |= uint32_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80) == 0) return static_cast<int32_t>(value);
    }
    // The fifth byte carries the top four bits and ends the number.
    const uint8_t last = ReadByte();
    // Only four bits of the 32 are left at this point, so a larger byte would overflow or announce
    // a sixth.
    if (last > 0x0F) throw std::runtime_error("bad 7-bit encoded length in file database");
    // A fifth byte of 8 or more sets the sign bit; ReadString rejects the negative length that
    // results.
    return static_cast<int32_t>(value | uint32_t{last} << 28);
}

std::string FileDatabase::BinaryReader::ReadString() {
    const int32_t length = Read7BitEncodedInt();
    if (length < 0)
        throw std::runtime_error("invalid text length " + std::to_string(length) +
                                 " in file database");
    // The length counts bytes, not characters, and is checked before the text is allocated.
    if (static_cast<size_t>(length) > Remaining()) ThrowEndOfStream();
    std::string text(reinterpret_cast<const char*>(bytes_.data() + position_),
                     static_cast<size_t>(length));
    position_ += static_cast<size_t>(length);
    return text;
}

void FileDatabase::BinaryWriter::WriteInt32(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (size_t i = 0; i < sizeof(int32_t); ++i)
        out_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void FileDatabase::BinaryWriter::Write7BitEncodedInt(uint32_t value) {
    while (value >= 0x80) {
        // The cast keeps the low eight bits, of which the top one is forced on as the continuation
        // mark. 128 is written as 80 01, while values up to 127 take one byte.
        out_.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out_.push_back(static_cast<uint8_t>(value));
}

void FileDatabase::BinaryWriter::WriteString(std::string_view text) {
    // ReadString takes the length as an int32, so a longer text would come back as a negative
    // length.
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw std::length_error("text too long for file database");
    Write7BitEncodedInt(static_cast<uint32_t>(text.size()));
    out_.insert(out_.end(), text.begin(), text.end());
}

void FileDatabase::WriteHeader(BinaryWriter& writer) const {
    writer.WriteString(kMagic);
    writer.WriteBoolean(IsPatch);
    writer.WriteInt32(Version);
    writer.WriteInt32(static_cast<int32_t>(AssetPackNames.size()));
    for (const std::string& name : AssetPackNames) writer.WriteString(name);
}

void FileDatabase::WriteFileDescription(BinaryWriter& writer, const FileDescription& entry) {
    // The format has no mark for an absent digest. An empty one can be written and reads back as
    // set.
    if (!entry.MD5) throw std::runtime_error("cannot save file database: no MD5 for " + entry.Name);
    // The order and widths of these fields are the file format; ReadFileDescription must change in
    // step with them.
    writer.WriteString(entry.Name);
    writer.WriteInt32(static_cast<int32_t>(entry.ModifyType));
    writer.WriteString(*entry.MD5);
    writer.WriteInt32(entry.Size);
    writer.WriteInt32(static_cast<int32_t>(entry.PathType));
    writer.WriteString(entry.BasePathAssetPack);
    writer.WriteString(entry.BasePathWeb);
}

// Replaces this catalogue's header fields, whereas entries accumulate across loads. IsPatch and
// Version are assigned as they are read, so a later failure leaves them changed; the pack names
// are swapped in only once all have been read.
void FileDatabase::ReadHeader(BinaryReader& reader) {
    if (reader.ReadString() != kMagic) throw std::runtime_error("Invalid file format");
    IsPatch = reader.ReadBoolean();
    Version = reader.ReadInt32();
    const int32_t count = reader.ReadInt32();
    if (count < 0)
        throw std::runtime_error("negative asset pack count " + std::to_string(count) +
                                 " in file database");
    std::vector<std::string> names;
    // Each name takes at least its length byte.
    names.reserve(std::min(static_cast<size_t>(count), reader.Remaining()));
    for (int32_t i = 0; i < count; ++i) names.push_back(reader.ReadString());
    AssetPackNames = std::move(names);
}

void FileDatabase::ReadFileDescription(BinaryReader& reader, FileDescription& entry) {
    entry.Name = reader.ReadString();
    // The number is not checked against the enum: an unknown kind is kept and saved back
    // unchanged.
    entry.ModifyType = static_cast<FileModifyType>(reader.ReadInt32());
    entry.MD5 = reader.ReadString();
    entry.Size = reader.ReadInt32();
    entry.PathType = static_cast<FileDatabase::PathType>(reader.ReadInt32());
    entry.BasePathAssetPack = reader.ReadString();
    entry.BasePathWeb = reader.ReadString();
}

// ---- loading and saving ----

bool FileDatabase::LoadFromStream(std::span<const uint8_t> bytes) {
    BinaryReader reader(bytes);
    ReadHeader(reader);
    const int32_t count = reader.ReadInt32();
    // A count of zero or less means a catalogue without entries; the header just read still
    // applies.
    if (count <= 0) return true;
    // Reserve only what the bytes left can hold: a count the file cannot back
    // runs out of bytes at its first missing record.
    const size_t backed =
        std::min(static_cast<size_t>(count), reader.Remaining() / kMinRecordBytes);
    // With 1600 bytes left, a claimed count of 1000000 reserves room for only 1600 / 16 = 100 more
    // entries.
    m_FileDescriptions.reserve(m_FileDescriptions.size() + backed);
    for (int32_t i = 0; i < count; ++i) {
        auto entry = std::make_shared<FileDescription>();
        ReadFileDescription(reader, *entry);
        // The record must be read before it is added, since the index is keyed by its name. A name
        // repeated in the file, or already present from an earlier load, throws.
        Add(std::move(entry));
    }
    return true;
}

bool FileDatabase::LoadFromStream(std::istream& stream) {
    const std::vector<uint8_t> bytes = ReadRest(stream);
    return LoadFromStream(std::span<const uint8_t>(bytes));
}

bool FileDatabase::LoadFromFile(const std::string& fileName) {
    const std::string& root = AppPath::streamingAssetsPath();
    // With no package folder known, no path lies inside it.
    if (!root.empty() && fileName.starts_with(root)) return LoadFromPackage(fileName);

    // With an error code passed, a failed check does not throw; it answers false and is reported
    // as not found.
    std::error_code error;
    if (!std::filesystem::exists(fileName, error)) {
        Log::Error("failed to load file database " + fileName + ": file not found");
        return false;
    }
    // The catch also covers duplicate names. A false answer can leave the catalogue partly filled,
    // so a caller should not go on using it as if it were untouched.
    try {
        std::ifstream file(fileName, std::ios::binary);
        if (!file) throw std::runtime_error("cannot open file " + fileName);
        return LoadFromStream(file);
    } catch (const std::exception& e) {
        Log::ErrorFormat("failed to load file database {0}: {1}", fileName, e.what());
        return false;
    }
}

// A parse error in the package's own catalogue is not caught: it reaches the
// caller.
bool FileDatabase::LoadFromPackage(const std::string& fileName) {
    const std::string name =
        Framework::FileUtils::RelativePath(AppPath::streamingAssetsPath(), fileName);
    // The first call passes no buffer and its result is taken as the file's length; the second
    // fills a buffer of that length and must report the same number.
    const int32_t length = LuaNative::NativeJNIReadAllBytes(name.c_str(), nullptr, 0, 0);
    if (length < 0) {
        Log::Error("failed to load file database " + fileName + ": invalid streaming file");
        return false;
    }
    // Held until parsing returns, because the span only borrows the stream's buffer. The parser
    // copies each text it keeps, so nothing refers to the buffer afterwards.
    const auto stream = RecyclableMemoryStreamManagerPool::GetStream();
    stream->SetLength(static_cast<size_t>(length));
    const std::span<uint8_t> bytes = stream->GetBuffer();
    const int32_t read = LuaNative::NativeJNIReadAllBytes(name.c_str(), bytes.data(), 0, length);
    if (read != length) {
        Log::Error("failed to load file database " + fileName + ": invalid streaming file");
        return false;
    }
    return LoadFromStream(std::span<const uint8_t>(bytes));
}

std::vector<uint8_t> FileDatabase::Encode() const {
    std::vector<uint8_t> bytes;
    BinaryWriter writer(bytes);
    WriteHeader(writer);
    // The count follows the header directly, where LoadFromStream expects it.
    writer.WriteInt32(static_cast<int32_t>(m_FileDescriptions.size()));
    for (const Entry& entry : m_FileDescriptions) WriteFileDescription(writer, *entry);
    return bytes;
}

void FileDatabase::SaveToStream(std::ostream& stream) const {
    // The encoded bytes are a temporary that lives until the end of this statement, so the view
    // stays valid throughout the write.
    WriteAll(stream, AsText(Encode()));
}

void FileDatabase::SaveToFile(const std::string& fileName) const {
    WriteFile(fileName, AsText(Encode()));
}

void FileDatabase::SaveToCSV(const std::string& fileName) const {
    std::string text;
    // Appears only for a patch, as a line of its own ahead of the rows.
    if (IsPatch) text += "IsPatch=true\n";
    for (const Entry& entry : m_FileDescriptions) {
        // Columns are name, digest, kind of change, size in bytes and readable size. The name is
        // quoted so that a comma in it does not split the column. A missing digest leaves its
        // column empty, where the binary form would throw.
        text += '"' + entry->Name + "\",";
        text += entry->MD5.value_or("") + ',';
        text += ModifyTypeName(entry->ModifyType) + ',';
        text += std::to_string(entry->Size) + ',';
        text += Framework::FileUtils::FormatFileSize(entry->Size) + '\n';
    }
    WriteFile(fileName, text);
}

// ---- building catalogues ----

FileDatabase::Entry FileDatabase::AddStreamingAssetFile(const std::string& name) {
    auto entry = std::make_shared<FileDescription>();
    entry->Name = name;
    entry->PathType = PathType::BaseContent;
    // The name must be set by now, as the index hashes it. The entry returned is the stored one,
    // so changes made through it show in the catalogue.
    Add(entry);
    return entry;
}

FileDatabase::Entry FileDatabase::AddPersistentDataFile(const std::string& name,
                                                        FileModifyType modifyType,
                                                        std::optional<std::string> md5,
                                                        int32_t size) {
    auto entry = std::make_shared<FileDescription>();
    entry->Name = name;
    entry->ModifyType = modifyType;
    entry->MD5 = std::move(md5);
    entry->Size = size;
    entry->PathType = PathType::BaseContent;
    Add(entry);
    return entry;
}

bool FileDatabase::SetFileMD5Size(std::string_view name, std::string md5, int32_t size) {
    const Entry entry = m_FileDescriptions.Find(name);
    if (!entry) return false;
    // Entries are shared with catalogues merged from this one, so the new digest and size show
    // there too.
    entry->MD5 = std::move(md5);
    entry->Size = size;
    return true;
}

std::shared_ptr<FileDatabase> FileDatabase::Merge(const FileDatabase* source,
                                                  const FileDatabase* patch) {
    if (!source || source->IsPatch) {
        Log::Error("failed to merge file database: invalid source");
        return nullptr;
    }
    if (!patch || !patch->IsPatch) {
        Log::Error("failed to merge file database: invalid patch");
        return nullptr;
    }
    // IsPatch stays false on the result, so it can serve as the source of a further merge.
    auto result = std::make_shared<FileDatabase>();
    const FileDescriptionMap& changes = patch->m_FileDescriptions;
    // The sum is the most the result can hold, so the index need not grow during the loops.
    result->m_FileDescriptions.reserve(source->m_FileDescriptions.size() + changes.size());
    // Replacements take the place of the source entry, and names only the patch knows follow at
    // the end. Source a, b, c with a patch of b Modify, c Delete and d Add gives a, the patch's b,
    // then d.
    for (const Entry& entry : source->m_FileDescriptions) {
        const Entry change = changes.Find(entry->Name);
        // A Delete change, or one of no known kind, leaves the name out.
        if (!change)
            result->Add(entry);
        else if (ReplacesSourceEntry(change->ModifyType))
            result->Add(change);
    }
    // Kept whatever their kind: a Delete of a name only the patch knows still
    // tells lookups that the file is deleted.
    for (const Entry& change : changes)
        if (!source->m_FileDescriptions.Contains(change->Name)) result->Add(change);
    return result;
}

// Additions and modifications come first in dest's order, then deletions in this catalogue's
// order. From a, b to a changed b and a new c, the patch lists b Modify, c Add, a Delete. Its
// entries are new objects, so marking their kind leaves both inputs unchanged.
std::shared_ptr<FileDatabase> FileDatabase::CompareTo(const FileDatabase& dest) const {
    auto result = std::make_shared<FileDatabase>();
    result->IsPatch = true;
    for (const Entry& target : dest.m_FileDescriptions) {
        // Only size and digest decide a change; the kinds recorded in either catalogue are not
        // consulted. A digest set on one side only counts as a difference, while two unset ones
        // are equal.
        const Entry current = m_FileDescriptions.Find(target->Name);
        if (!current)
            result->AddPersistentDataFile(target->Name, FileModifyType::Add, target->MD5,
                                          target->Size);
        else if (current->Size != target->Size || current->MD5 != target->MD5)
            result->AddPersistentDataFile(target->Name, FileModifyType::Modify, target->MD5,
                                          target->Size);
    }
    // A deletion carries the digest and size of the file being removed, and the digest is needed
    // to save the patch.
    for (const Entry& current : m_FileDescriptions)
        if (!dest.m_FileDescriptions.Contains(current->Name))
            result->AddPersistentDataFile(current->Name, FileModifyType::Delete, current->MD5,
                                          current->Size);
    return result;
}
