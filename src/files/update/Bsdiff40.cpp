/*
 * Rebuilds a new file from an old one and a BSDIFF40 patch. ReadHeader checks the lengths and
 * locates three bzip2 blocks. Patcher then takes triples from the control block: add diff bytes to
 * old bytes, copy extra bytes, move the old position. Source and Sink hide whether content lives
 * in memory or in files, so one Patcher serves all the Apply overloads. File output stays in a
 * temporary file until the whole patch has been applied, while the in-memory overload returns its
 * vector only on success.
 */
#include "files/update/Bsdiff40.h"

#include <bzlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <string_view>
#include <system_error>

#include "files/update/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "BSDIFF40";
// The 8-byte magic followed by three 8-byte lengths.
constexpr int64_t kHeaderSize = 32;
// One control triple: add length, copy length and seek, 8 bytes each.
constexpr int64_t kControlSize = 24;
// The most one compressed byte of a bzip2 stream can expand to. A block holds
// at most 900 000 bytes after the first run-length stage, each 5 of them
// expanding to at most 255, and no block compresses below a few dozen bytes:
// about 2.3 million. The bound keeps a margin above that.
constexpr int64_t kMaxBzip2Ratio = int64_t{1} << 24;
// Window of the add and copy loops, and of each compressed read.
constexpr std::size_t kChunk = 32 * 1024;
// Output buffer of the file writer.
constexpr std::size_t kWriteBuffer = 1024 * 1024;

[[noreturn]] void Fail(Bsdiff40ErrorKind kind, const std::string& what) {
    throw Bsdiff40Error(kind, "bsdiff40: " + what);
}

// System failures raise filesystem_error, which lets a caller tell a disk problem from a bad
// patch, reported as Bsdiff40Error.
[[noreturn]] void RaiseIo(const char* what, const std::string& path, int error) {
    throw fs::filesystem_error(what, fs::path(path),
                               std::error_code(error, std::generic_category()));
}

// Sign-magnitude, little-endian: the top bit of the last byte is the sign.
int64_t ReadOffset(const uint8_t* bytes) {
    uint64_t magnitude = 0;
    // Starts at the last byte, the most significant one. The bytes 05 00 00 00 00 00 00 80 give
    // magnitude 5 with the sign bit set, hence -5.
    for (int i = 7; i >= 0; --i) magnitude = (magnitude << 8) | bytes[i];
    const bool negative = (magnitude >> 63) != 0;
    // Without the sign bit the magnitude is at most 2^63 - 1, so negating it cannot overflow; a
    // negative zero comes out as 0.
    const auto value = static_cast<int64_t>(magnitude & ~(uint64_t{1} << 63));
    return negative ? -value : value;
}

// Random access to bytes: the old content, or the patch itself.
class Source {
public:
    virtual ~Source() = default;
    virtual int64_t Size() const = 0;
    // Exactly out.size() bytes from offset, which the caller keeps in range.
    virtual void Read(int64_t offset, std::span<uint8_t> out) = 0;
};

// Borrows the bytes, which must outlive it. It keeps no read position, so several blocks can share
// one.
class MemorySource final : public Source {
public:
    explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
    void Read(int64_t offset, std::span<uint8_t> out) override {
        if (out.empty()) return;  // an empty span may carry no pointer
        std::memcpy(out.data(), bytes_.data() + offset, out.size());
    }

private:
    std::span<const uint8_t> bytes_;
};

// Takes the size once, at opening; the range checks in Patcher and ReadHeader rest on that number.
class FileSource final : public Source {
public:
    explicit FileSource(const std::string& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) RaiseIo("cannot open", path, errno);
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            // A constructor that throws gets no destructor call, so the descriptor is closed here,
            // with errno saved first.
            const int error = errno;
            ::close(fd_);
            RaiseIo("cannot stat", path, error);
        }
        size_ = st.st_size;
    }
    ~FileSource() override { ::close(fd_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    int64_t Size() const override { return size_; }
    void Read(int64_t offset, std::span<uint8_t> out) override {
        while (!out.empty()) {
            // pread takes the offset explicitly and may return fewer bytes than asked, hence the
            // loop.
            const ssize_t n = ::pread(fd_, out.data(), out.size(), offset);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) RaiseIo("cannot read", path_, errno);
            // The file shrank under us: its content is no longer the one sized.
            if (n == 0) RaiseIo("unexpected end of", path_, EIO);
            out = out.subspan(static_cast<std::size_t>(n));
            offset += n;
        }
    }

private:
    std::string path_;
    int fd_ = -1;
    int64_t size_ = 0;
};

// One bzip2 stream read from a byte range of the patch, never past it.
class BzipBlock {
public:
    BzipBlock(Source& patch, int64_t begin, int64_t length, const char* name)
        : patch_(patch), next_(begin), end_(begin + length), name_(name), in_(kChunk) {
        const int ret = BZ2_bzDecompressInit(&stream_, 0, 0);
        if (ret == BZ_MEM_ERROR) throw std::bad_alloc();
        if (ret != BZ_OK) Fail(Bsdiff40ErrorKind::CorruptStream, "cannot start bzip2");
    }
    ~BzipBlock() { BZ2_bzDecompressEnd(&stream_); }
    BzipBlock(const BzipBlock&) = delete;
    BzipBlock& operator=(const BzipBlock&) = delete;

    // Fills out; fewer bytes only when the stream has ended.
    std::size_t ReadSome(std::span<uint8_t> out) {
        // One Step may yield nothing while it only consumes input, so this repeats until out is
        // full or the stream ends.
        std::size_t filled = 0;
        while (filled < out.size() && !ended_) filled += Step(out.subspan(filled));
        return filled;
    }
    // For bytes a control triple has promised: here an early end means a damaged patch, not a
    // normal finish.
    void ReadExact(std::span<uint8_t> out) {
        if (ReadSome(out) != out.size())
            Fail(Bsdiff40ErrorKind::CorruptStream, std::string(name_) + " block ends early");
    }

private:
    // Makes one decompression call and returns how many bytes it produced, possibly 0.
    std::size_t Step(std::span<uint8_t> out) {
        // Refills only once all input is used up, because Refill overwrites the buffer from its
        // start.
        if (stream_.avail_in == 0) Refill();
        stream_.next_out = reinterpret_cast<char*>(out.data());
        // The cap also keeps the count within bzip2's unsigned field.
        stream_.avail_out = static_cast<unsigned>(std::min<std::size_t>(out.size(), kChunk));
        const unsigned before = stream_.avail_out;
        const int ret = BZ2_bzDecompress(&stream_);
        const std::size_t produced = before - stream_.avail_out;
        // The final call can still deliver bytes, so produced is returned in this case too.
        if (ret == BZ_STREAM_END) {
            ended_ = true;
        } else if (ret == BZ_MEM_ERROR) {
            throw std::bad_alloc();
        } else if (ret != BZ_OK) {
            Fail(Bsdiff40ErrorKind::CorruptStream, std::string(name_) + " block is damaged");
        } else if (produced == 0 && stream_.avail_in == 0 && next_ == end_) {
            // No output, no input and nothing left to fetch: further calls could not advance, and
            // ReadSome would loop forever. A block of length 0 ends here as soon as something is
            // read from it.
            Fail(Bsdiff40ErrorKind::CorruptStream, std::string(name_) + " block is truncated");
        }
        return produced;
    }
    void Refill() {
        // Stops at the block's end, so a stream cannot run on into the next block; at the end n is
        // 0 and avail_in stays 0.
        const auto n = static_cast<std::size_t>(std::min<int64_t>(end_ - next_, kChunk));
        patch_.Read(next_, std::span(in_).first(n));
        next_ += static_cast<int64_t>(n);
        stream_.next_in = reinterpret_cast<char*>(in_.data());
        stream_.avail_in = static_cast<unsigned>(n);
    }

    Source& patch_;
    // Patch offset of the next byte to fetch; bytes before it are already in in_ or consumed.
    int64_t next_;
    int64_t end_;
    const char* name_;
    std::vector<uint8_t> in_;
    bz_stream stream_{};
    bool ended_ = false;
};

class Sink {
public:
    virtual ~Sink() = default;
    virtual void Write(std::span<const uint8_t> bytes) = 0;
};

// Appends to a vector owned by the caller, which must outlive the sink.
class VectorSink final : public Sink {
public:
    explicit VectorSink(std::vector<uint8_t>& out) : out_(out) {}
    void Write(std::span<const uint8_t> bytes) override {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
    }

private:
    std::vector<uint8_t>& out_;
};

// Writes a temporary file beside the target through a buffer; Commit renames
// it over the target, and without Commit the temporary file is removed.
class FileSink final : public Sink {
public:
    explicit FileSink(const std::string& target) : target_(target) {
        // The template must be writable and end in six X characters for mkostemp to replace. Being
        // beside the target, the file can later be renamed over it within one file system.
        std::vector<char> name(target.begin(), target.end());
        for (char c : std::string_view(".tmp.XXXXXX")) name.push_back(c);
        name.push_back('\0');
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) RaiseIo("cannot create a temporary file beside", target, errno);
        path_ = name.data();
        // Readable like any other file the application writes, not mkstemp's 0600.
        ::fchmod(fd_, 0644);
        buffer_.reserve(kWriteBuffer);
    }
    ~FileSink() override {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(path_.c_str());
    }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void Write(std::span<const uint8_t> bytes) override {
        // Flushing first keeps the bytes in order even when a large span then bypasses the buffer.
        // Patcher writes at most 32 KiB at a time, so 32 full windows fill the 1 MiB exactly and
        // the 33rd causes the flush.
        if (buffer_.size() + bytes.size() > kWriteBuffer) Flush();
        if (bytes.size() >= kWriteBuffer) return WriteAll(bytes);
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    }
    // To be called once, after the last Write. The content is flushed before the rename, so the
    // target's name never points to data that is not yet on the disk.
    void Commit() {
        Flush();
        if (::fsync(fd_) != 0) RaiseIo("cannot flush", path_, errno);
        const int fd = fd_;
        // Cleared before the close, so the destructor does not close the number a second time
        // after an error.
        fd_ = -1;
        if (::close(fd) != 0) RaiseIo("cannot close", path_, errno);
        // Also flushes the folder. If it throws, committed_ stays false and the destructor tries
        // to unlink path_, which does nothing when the rename itself had gone through.
        AtomicFile::Rename(path_, target_);
        committed_ = true;
    }

private:
    void Flush() {
        WriteAll(buffer_);
        buffer_.clear();
    }
    void WriteAll(std::span<const uint8_t> bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) RaiseIo("cannot write", path_, errno);
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
    }

    std::string target_;
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
    std::vector<uint8_t> buffer_;
};

struct Header {
    int64_t controlLength = 0;
    int64_t diffLength = 0;
    // Not stored in the patch: it is whatever remains after the other two blocks.
    int64_t extraLength = 0;
    int64_t newSize = 0;
};

Header ReadHeader(Source& patch) {
    std::array<uint8_t, kHeaderSize> bytes{};
    const int64_t size = patch.Size();
    // Reads no more than the patch holds, so a 5-byte file is reported as a bad magic instead of a
    // read error. One with the right magic but under 32 bytes counts as a truncated header.
    const auto magicRead = static_cast<std::size_t>(std::min<int64_t>(size, kMagic.size()));
    patch.Read(0, std::span(bytes).first(magicRead));
    if (magicRead < kMagic.size() || std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0)
        Fail(Bsdiff40ErrorKind::BadMagic, "not a BSDIFF40 patch");
    if (size < kHeaderSize) Fail(Bsdiff40ErrorKind::BadHeader, "header is truncated");
    patch.Read(0, bytes);

    Header h;
    h.controlLength = ReadOffset(&bytes[8]);
    h.diffLength = ReadOffset(&bytes[16]);
    h.newSize = ReadOffset(&bytes[24]);
    if (h.controlLength < 0 || h.diffLength < 0 || h.newSize < 0)
        Fail(Bsdiff40ErrorKind::BadHeader, "negative length in header");
    const int64_t body = size - kHeaderSize;
    // Compares by subtraction, since the sum of two huge lengths could overflow. For a patch of
    // 132 bytes the body is 100: control 40 and diff 50 leave 10 for extra, while diff 61 is
    // refused.
    if (h.controlLength > body || h.diffLength > body - h.controlLength)
        Fail(Bsdiff40ErrorKind::BadHeader, "block lengths exceed the patch");
    h.extraLength = body - h.controlLength - h.diffLength;
    // Every new byte comes out of the diff or the extra stream.
    if (h.newSize / kMaxBzip2Ratio > h.diffLength + h.extraLength)
        Fail(Bsdiff40ErrorKind::BadHeader, "new size is larger than the patch can produce");
    return h;
}

// The add and copy loops over bounded windows; the old position stays inside
// [0, old size] after every seek, so each add range is checked once.
class Patcher {
public:
    // The blocks follow the header back to back: with control length 40 and diff length 50 they
    // start at 32, 72 and 122. The header, sources and sink are held by reference and must outlive
    // the Patcher.
    Patcher(const Header& h, Source& patch, Source& diffPatch, Source& extraPatch, Source& old,
            Sink& out)
        : h_(h),
          control_(patch, kHeaderSize, h.controlLength, "control"),
          diff_(diffPatch, kHeaderSize + h.controlLength, h.diffLength, "diff"),
          extra_(extraPatch, kHeaderSize + h.controlLength + h.diffLength, h.extraLength, "extra"),
          old_(old),
          out_(out),
          work_(kChunk),
          oldWindow_(kChunk) {}

    // Ends as soon as the new size is reached; for a new size of 0 no block is read at all. A
    // triple that writes nothing still uses up control data, so the loop cannot spin forever.
    void Run() {
        while (newPos_ < h_.newSize) {
            std::array<uint8_t, kControlSize> triple{};
            const std::size_t n = control_.ReadSome(triple);
            // Nothing at all means the stream ended between two triples; a partial triple, below,
            // means it was cut inside one.
            if (n == 0) Fail(Bsdiff40ErrorKind::NewSizeMismatch, "controls end before the new size");
            if (n != triple.size()) Fail(Bsdiff40ErrorKind::CorruptStream, "control block ends early");
            Step(ReadOffset(&triple[0]), ReadOffset(&triple[8]), ReadOffset(&triple[16]));
        }
    }

private:
    // Applies one triple. With old size 10, new size 8 and the triple (5, 3, -2), Add moves both
    // positions from 0 to 5, Copy moves the new one to 8, and the seek takes the old one back to
    // 3.
    void Step(int64_t add, int64_t copy, int64_t seek) {
        if (add < 0 || copy < 0) Fail(Bsdiff40ErrorKind::BadControl, "negative length in controls");
        // Compared with the room left instead of adding to the position, which could overflow for
        // a huge length.
        if (add > h_.newSize - newPos_)
            Fail(Bsdiff40ErrorKind::NewSizeMismatch, "controls write past the new size");
        if (add > old_.Size() - oldPos_)
            Fail(Bsdiff40ErrorKind::OldOutOfRange, "controls read past the old end");
        Add(add);
        // Checked only now because Add has moved newPos_ and so reduced the room.
        if (copy > h_.newSize - newPos_)
            Fail(Bsdiff40ErrorKind::NewSizeMismatch, "controls write past the new size");
        Copy(copy);
        // Relative to the old position after Add. Landing exactly on the old end is allowed; from
        // there only an add of 0 or a seek back passes the checks.
        if (seek < -oldPos_ || seek > old_.Size() - oldPos_)
            Fail(Bsdiff40ErrorKind::OldOutOfRange, "controls seek outside the old content");
        oldPos_ += seek;
    }
    void Add(int64_t length) {
        while (length > 0) {
            // A length of 100000 is handled as three windows of 32768 bytes and one of 1696, so
            // memory use does not grow with the file.
            const auto n = static_cast<std::size_t>(std::min<int64_t>(length, kChunk));
            const auto delta = std::span(work_).first(n);
            const auto base = std::span(oldWindow_).first(n);
            diff_.ReadExact(delta);
            old_.Read(oldPos_, base);
            // The sum wraps modulo 256 by design of the format: old byte 250 plus delta 10 gives
            // 4.
            for (std::size_t i = 0; i < n; ++i) delta[i] = static_cast<uint8_t>(delta[i] + base[i]);
            out_.Write(delta);
            // Moved once per window, since the next old_.Read starts at oldPos_.
            Advance(n, n);
            length -= static_cast<int64_t>(n);
        }
    }
    void Copy(int64_t length) {
        while (length > 0) {
            const auto n = static_cast<std::size_t>(std::min<int64_t>(length, kChunk));
            const auto bytes = std::span(work_).first(n);
            extra_.ReadExact(bytes);
            out_.Write(bytes);
            // Extra bytes have no counterpart in the old content, so the old position stays put.
            Advance(n, 0);
            length -= static_cast<int64_t>(n);
        }
    }
    void Advance(std::size_t written, std::size_t oldRead) {
        newPos_ += static_cast<int64_t>(written);
        oldPos_ += static_cast<int64_t>(oldRead);
    }

    const Header& h_;
    BzipBlock control_;
    BzipBlock diff_;
    BzipBlock extra_;
    Source& old_;
    Sink& out_;
    // Shared by Add and Copy: each window is handed to the sink before the buffer is filled again.
    std::vector<uint8_t> work_;
    std::vector<uint8_t> oldWindow_;
    // Never exceeds the header's new size, which the room checks in Step depend on.
    int64_t newPos_ = 0;
    int64_t oldPos_ = 0;
};

// Each block reads through its own handle on the patch file, so the three
// streams advance independently without holding the patch in memory.
void ApplyFromFile(Source& old, const std::string& patchPath, const std::string& newPath) {
    FileSource patch(patchPath);
    const Header h = ReadHeader(patch);
    FileSource diffPatch(patchPath);
    FileSource extraPatch(patchPath);
    // Created only after the header has passed, so a patch refused there leaves no temporary file
    // behind.
    FileSink out(newPath);
    Patcher(h, patch, diffPatch, extraPatch, old, out).Run();
    // Reached only when every byte has been produced; an exception from Run unwinds the sink,
    // which removes its file and leaves newPath as it was.
    out.Commit();
}

}  // namespace

void Bsdiff40::Apply(const std::string& oldPath, const std::string& patchPath,
                     const std::string& newPath) {
    // Stays open until the result is renamed into place, so the old content remains readable even
    // when both paths name the same file.
    FileSource old(oldPath);
    ApplyFromFile(old, patchPath, newPath);
}

void Bsdiff40::Apply(std::span<const uint8_t> oldBytes, const std::string& patchPath,
                     const std::string& newPath) {
    // Only a view: the caller's bytes must stay unchanged until the call returns.
    MemorySource old(oldBytes);
    ApplyFromFile(old, patchPath, newPath);
}

std::vector<uint8_t> Bsdiff40::Apply(std::span<const uint8_t> oldBytes,
                                     std::span<const uint8_t> patch) {
    MemorySource patchSource(patch);
    const Header h = ReadHeader(patchSource);
    MemorySource old(oldBytes);
    // Grows with the bytes actually produced; the header's new size serves as a limit, not as an
    // allocation size.
    std::vector<uint8_t> result;
    VectorSink out(result);
    // One source can serve all three blocks because each BzipBlock keeps its own position.
    Patcher(h, patchSource, patchSource, patchSource, old, out).Run();
    return result;
}
