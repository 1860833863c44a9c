/*
 * Reads and writes zip archives through libzip and throws ZipError with a readable text when a
 * step fails. A reader lists its entries once on opening; Find, Read and ReadTo then use positions
 * in that list, which equal libzip's own indexes. A writer only registers entries, and libzip
 * writes the file in Close, so the copied bytes in the writer's buffers must live until then.
 * Entries added without a time get a reproducible stamp instead of the current clock.
 */
#include "engine/ZipArchive.h"

#include <sys/stat.h>
#include <zip.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace Orvel {

namespace {

// Size of one read while unpacking, and so the largest piece a sink receives.
constexpr size_t kChunk = 64 * 1024;
constexpr uint8_t kOpsysUnix = 3;  // ZIP_OPSYS_UNIX

struct DosTime {
    zip_uint16_t time = 0;
    zip_uint16_t date = 0;
};

// Packs the time as hour, minute and two-second units, and the date as years since 1980, month and
// day. 946684800 gives time 0 and date (20 << 9) | (1 << 5) | 1 = 10273. An odd second is rounded
// down. The year must lie in 1980 to 2107 to fit its seven bits, which DefaultEntryTime ensures.
DosTime ToDosTimeUtc(int64_t seconds) {
    const time_t value = static_cast<time_t>(seconds);
    std::tm utc{};
    gmtime_r(&value, &utc);
    DosTime dos;
    dos.time = static_cast<zip_uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
    dos.date = static_cast<zip_uint16_t>(((utc.tm_year - 80) << 9) | ((utc.tm_mon + 1) << 5) |
                                         utc.tm_mday);
    return dos;
}

// Returns a copy, because libzip's text belongs to the error object and is gone after
// zip_error_fini.
std::string ErrorText(zip_error_t* error) {
    return zip_error_strerror(error);
}

std::string ArchiveError(zip_t* archive, std::string_view what) {
    return std::string(what) + ": " + zip_strerror(archive);
}

zip_t* OpenFile(const std::string& path, int flags, std::string_view what) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), flags, &code);
    if (archive) return archive;
    // zip_open reports only a number; an error object has to be built from it to get the text.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const std::string text = std::string(what) + path + ": " + ErrorText(&error);
    zip_error_fini(&error);
    throw ZipError(text);
}

}  // namespace

struct ZipReader::Impl {
    std::vector<uint8_t> memory;  // backs an in-memory archive
    zip_t* archive = nullptr;
    // The body runs before the members are destroyed, so the archive is let go while the memory it
    // reads from still exists.
    ~Impl() {
        if (archive) zip_discard(archive);
    }
};

ZipReader::ZipReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted below Impl, because unique_ptr can destroy an Impl only where the type is complete.
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

ZipReader ZipReader::Open(const std::string& path, const std::string& password) {
    struct stat st {};
    // Refuses an empty file as FromMemory refuses empty bytes. If stat fails, as for a missing
    // path, the check is passed over and OpenFile reports the reason.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        throw ZipError("cannot open zip archive " + path + ": empty file");
    // ZIP_CHECKCONS makes libzip compare the archive's headers on opening and refuse one whose
    // records disagree.
    zip_t* archive = OpenFile(path, ZIP_RDONLY | ZIP_CHECKCONS, "cannot open zip archive ");
    auto impl = std::make_unique<Impl>();
    impl->archive = archive;
    if (!password.empty()) zip_set_default_password(archive, password.c_str());
    ZipReader reader(std::move(impl));
    reader.LoadEntries();
    return reader;
}

ZipReader ZipReader::FromMemory(std::vector<uint8_t> bytes, const std::string& password) {
    // libzip reads zero bytes as an empty archive; nothing wrote one.
    if (bytes.empty()) throw ZipError("cannot read zip archive: no bytes");
    auto impl = std::make_unique<Impl>();
    // Moved in before the source is made, as the source keeps a pointer and no copy. Moving the
    // reader later moves only the pointer to Impl, so the bytes stay where they are.
    impl->memory = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(impl->memory.data(), impl->memory.size(), 0, &error);
    if (!source) {
        const std::string text = "cannot read zip archive: " + ErrorText(&error);
        zip_error_fini(&error);
        throw ZipError(text);
    }
    impl->archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!impl->archive) {
        // On failure the source still belongs to the caller; once opening succeeds the archive
        // owns it.
        zip_source_free(source);
        const std::string text = "cannot read zip archive: " + ErrorText(&error);
        zip_error_fini(&error);
        throw ZipError(text);
    }
    zip_error_fini(&error);
    if (!password.empty()) zip_set_default_password(impl->archive, password.c_str());
    ZipReader reader(std::move(impl));
    reader.LoadEntries();
    return reader;
}

void ZipReader::LoadEntries() {
    const zip_int64_t count = zip_get_num_entries(impl_->archive, 0);
    if (count < 0) throw ZipError(ArchiveError(impl_->archive, "cannot list zip archive"));
    entries_.reserve(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // ZIP_FL_ENC_GUESS has libzip guess the encoding of names and return them as UTF-8.
        if (zip_stat_index(impl_->archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0)
            throw ZipError(ArchiveError(impl_->archive, "cannot read zip entry"));
        ZipEntryInfo info;
        // libzip flags which fields it filled in; the others keep the defaults of ZipEntryInfo.
        if (st.valid & ZIP_STAT_NAME) info.name = st.name;
        if (st.valid & ZIP_STAT_SIZE) info.size = st.size;
        if (st.valid & ZIP_STAT_COMP_SIZE) info.compressedSize = st.comp_size;
        if (st.valid & ZIP_STAT_MTIME) info.mtime = static_cast<int64_t>(st.mtime);
        info.isDirectory = !info.name.empty() && info.name.back() == '/';
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(impl_->archive, static_cast<zip_uint64_t>(i), 0,
                                             &opsys, &attributes) == 0 &&
            opsys == kOpsysUnix) {
            // On Unix entries the upper 16 bits hold the file mode: 0xA1FF0000 gives 0xA1FF, which
            // is octal 120777, a link. Other systems use these bits differently, hence the check
            // of opsys.
            info.isSymlink = S_ISLNK(attributes >> 16);
        }
        // Each round appends one entry or throws, which keeps positions in entries_ equal to
        // libzip's indexes.
        entries_.push_back(std::move(info));
    }
}

// Compares names exactly, case included; with duplicate names the first entry wins.
std::optional<size_t> ZipReader::Find(std::string_view name) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return i;
    return std::nullopt;
}

void ZipReader::ReadTo(size_t index, const std::function<void(std::span<const uint8_t>)>& sink,
                       uint64_t maxSize) const {
    const ZipEntryInfo& info = Entry(index);
    zip_file_t* file = zip_fopen_index(impl_->archive, index, 0);
    if (!file) throw ZipError(ArchiveError(impl_->archive, "cannot open zip entry " + info.name));
    // Closes the entry on every way out, including a throw from the sink.
    struct Closer {
        zip_file_t* f;
        ~Closer() { zip_fclose(f); }
    } closer{file};
    std::vector<uint8_t> chunk(kChunk);
    uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file, chunk.data(), chunk.size());
        // Can happen after earlier pieces went to the sink, so what it received counts as complete
        // only when ReadTo returns.
        if (n < 0)
            throw ZipError("corrupt zip entry " + info.name + ": " + zip_file_strerror(file));
        if (n == 0) break;
        // Counts the bytes really unpacked, whatever size the entry claims, and checks before
        // handing the piece on. With maxSize 100000 and full chunks, the first 65536 bytes reach
        // the sink and the second chunk makes 131072 and throws. Exactly maxSize bytes are
        // allowed.
        total += static_cast<uint64_t>(n);
        if (total > maxSize)
            throw ZipError("zip entry " + info.name + " holds more than " +
                           std::to_string(maxSize) + " bytes");
        sink(std::span<const uint8_t>(chunk.data(), static_cast<size_t>(n)));
    }
}

std::vector<uint8_t> ZipReader::Read(size_t index, uint64_t maxSize) const {
    const ZipEntryInfo& info = Entry(index);
    // Turns away an entry that admits to being too large before unpacking it; ReadTo applies the
    // same limit to one that claims less than it holds.
    if (info.size > maxSize)
        throw ZipError("zip entry " + info.name + " holds more than " + std::to_string(maxSize) +
                       " bytes");
    // At most 64 MiB is reserved up front, however much the entry claims; a longer body grows the
    // vector as pieces arrive.
    std::vector<uint8_t> bytes;
    // The claimed size only sizes the first guess; the data decides.
    bytes.reserve(static_cast<size_t>(std::min<uint64_t>(info.size, 64ull << 20)));
    ReadTo(index, [&](std::span<const uint8_t> piece) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }, maxSize);
    return bytes;
}

struct ZipWriter::Impl {
    std::string path;
    zip_t* archive = nullptr;
    // libzip reads added buffers only when the archive is closed.
    std::vector<std::unique_ptr<std::vector<uint8_t>>> buffers;
    ~Impl() {
        if (archive) zip_discard(archive);
    }
};

ZipWriter::ZipWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;

ZipWriter::~ZipWriter() {
    // A moved-from writer has no Impl, and a closed one has no archive; neither has anything left
    // to write.
    if (!impl_ || !impl_->archive) return;
    try {
        Close();
    } catch (const ZipError&) {
        // A destructor has nobody to tell; Close() reports to callers who ask.
    }
}

ZipWriter ZipWriter::Create(const std::string& path) {
    // ZIP_TRUNCATE ignores what an existing archive holds; the file itself is replaced only when
    // Close succeeds.
    zip_t* archive = OpenFile(path, ZIP_CREATE | ZIP_TRUNCATE, "cannot create zip archive ");
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->archive = archive;
    return ZipWriter(std::move(impl));
}

int64_t ZipWriter::DefaultEntryTime() {
    constexpr int64_t kFixedTime = 946684800;  // 2000-01-01 00:00:00 UTC
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (!text || !*text) return kFixedTime;
    int64_t seconds = 0;
    const char* end = text + std::strlen(text);
    // The whole text must be a number: "946684800x" stops before the end and gives the fixed time.
    // The bounds are the first second of 1980 and the last of 2107, both in UTC.
    const auto [last, error] = std::from_chars(text, end, seconds);
    // Zip times cannot go before 1980 or past 2107; a value outside reads as unset.
    if (error != std::errc() || last != end || seconds < 315532800 || seconds > 4354819199)
        return kFixedTime;
    return seconds;
}

void ZipWriter::SetEntryTime(uint64_t entry, std::optional<int64_t> mtime, const std::string& name) {
    int result = 0;
    if (mtime) {
        // A time the caller gives (a server's) follows zip's convention of local time.
        result = zip_file_set_mtime(impl_->archive, entry, static_cast<time_t>(*mtime), 0);
    } else {
        // The fixed stamp is read as UTC, so the bytes do not depend on the
        // machine's time zone either.
        const DosTime dos = ToDosTimeUtc(DefaultEntryTime());
        result = zip_file_set_dostime(impl_->archive, entry, dos.time, dos.date, 0);
    }
    if (result != 0) throw ZipError(ArchiveError(impl_->archive, "cannot set time of " + name));
}

void ZipWriter::Add(const std::string& name, std::span<const uint8_t> bytes, int deflateLevel,
                    std::optional<int64_t> mtime) {
    if (!impl_ || !impl_->archive) throw ZipError("zip archive already closed");
    // The caller's bytes may be gone before Close, so they are copied. Each copy sits behind its
    // own pointer, so its address holds while the list grows.
    auto& copy = impl_->buffers.emplace_back(
        std::make_unique<std::vector<uint8_t>>(bytes.begin(), bytes.end()));
    zip_source_t* source = zip_source_buffer(impl_->archive, copy->data(), copy->size(), 0);
    if (!source) throw ZipError(ArchiveError(impl_->archive, "cannot add " + name));
    // ZIP_FL_OVERWRITE replaces an entry of the same name instead of failing; the replaced entry's
    // copy stays in buffers until Close.
    const zip_int64_t index =
        zip_file_add(impl_->archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A source that was not accepted is still ours to free; after success it belongs to the
        // archive and must not be freed here.
        zip_source_free(source);
        throw ZipError(ArchiveError(impl_->archive, "cannot add " + name));
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    // Level 0 stores the bytes as they are; other levels are passed on to deflate.
    const zip_int32_t method = deflateLevel == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    if (zip_set_file_compression(impl_->archive, entry, method,
                                 static_cast<zip_uint32_t>(deflateLevel)) != 0)
        throw ZipError(ArchiveError(impl_->archive, "cannot set compression of " + name));
    SetEntryTime(entry, mtime, name);
}

void ZipWriter::Add(const std::string& name, std::string_view text, int deflateLevel,
                    std::optional<int64_t> mtime) {
    Add(name,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
        deflateLevel, mtime);
}

void ZipWriter::AddDirectory(const std::string& name) {
    if (!impl_ || !impl_->archive) throw ZipError("zip archive already closed");
    // libzip adds a trailing slash if the name lacks one, and that slash is what LoadEntries
    // recognises a folder by.
    const zip_int64_t index = zip_dir_add(impl_->archive, name.c_str(), ZIP_FL_ENC_UTF_8);
    if (index < 0) throw ZipError(ArchiveError(impl_->archive, "cannot add folder " + name));
    SetEntryTime(static_cast<zip_uint64_t>(index), std::nullopt, name);
}

// A link is an entry whose content is the target path, stored without compression, with a link
// mode in its attributes. Add returns no index, so the entry is looked up again by name.
void ZipWriter::AddSymlink(const std::string& name, const std::string& target) {
    Add(name, std::string_view(target), 0);
    const zip_int64_t index = zip_name_locate(impl_->archive, name.c_str(), 0);
    // Octal 120777 shifted up by 16 bits, 0xA1FF0000: the form LoadEntries tests for links.
    const zip_uint32_t mode = (S_IFLNK | 0777u) << 16;
    if (index < 0 || zip_file_set_external_attributes(impl_->archive,
                                                      static_cast<zip_uint64_t>(index), 0,
                                                      kOpsysUnix, mode) != 0)
        throw ZipError(ArchiveError(impl_->archive, "cannot mark link " + name));
}

void ZipWriter::Close() {
    if (!impl_ || !impl_->archive) return;
    zip_t* archive = impl_->archive;
    if (zip_close(archive) != 0) {
        // The text is taken first, because it lives in the archive. A failed zip_close leaves the
        // archive open, so it must be discarded, and the buffers may go only after that.
        const std::string text = ArchiveError(archive, "cannot write zip archive " + impl_->path);
        impl_->archive = nullptr;
        zip_discard(archive);
        impl_->buffers.clear();
        throw ZipError(text);
    }
    // A successful zip_close has freed the archive; clearing the pointer keeps ~Impl from
    // discarding it again, makes another Close do nothing and makes a later Add throw.
    impl_->archive = nullptr;
    impl_->buffers.clear();
}

}  // namespace Orvel
