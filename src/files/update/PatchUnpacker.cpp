#include "files/update/PatchUnpacker.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>

#include "engine/ZipArchive.h"
#include "files/update/AtomicFile.h"
#include "files/update/UpdateException.h"
#include "files/update/UpdateFileOps.h"
#include "native/PackageReader.h"

namespace fs = std::filesystem;

namespace {

// The bytes free for this process on the file system that holds path (or
// its nearest existing parent); the largest value when it cannot be asked.
uint64_t FreeBytesAt(fs::path path) {
    path = fs::absolute(path);
    while (!fs::exists(path) && path.has_parent_path() && path.parent_path() != path)
        path = path.parent_path();
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

// An archive that is missing or cannot be opened is an I/O failure, not a
// damaged zip: the scripts must not take it for a bad download.
void CheckReadable(const std::string& archivePath) {
    const int fd = ::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) AtomicFile::Raise("cannot open patch archive", archivePath, errno);
    ::close(fd);
}

// Judges every entry's name and kind; answers the total size the file
// entries claim (the largest value when the sum does not fit).
uint64_t CheckEntries(const Orvel::ZipReader& zip) {
    uint64_t total = 0;
    for (size_t i = 0; i < zip.EntryCount(); ++i) {
        const Orvel::ZipEntryInfo& entry = zip.Entry(i);
        if (entry.isSymlink)
            throw PatchRefusedError("patch archive holds a link entry: \"" + entry.name + "\"");
        if (!PatchUnpacker::IsSafeEntryName(entry.name))
            throw PatchRefusedError("patch archive entry \"" + entry.name +
                                    "\" would land outside the unpack folder");
        if (entry.isDirectory) continue;
        total = entry.size > UINT64_MAX - total ? UINT64_MAX : total + entry.size;
    }
    return total;
}

[[noreturn]] void RaiseShortEntry(const Orvel::ZipEntryInfo& entry, uint64_t held) {
    throw Orvel::ZipError("patch archive entry \"" + entry.name + "\" holds " +
                          std::to_string(held) + " bytes but claims " + std::to_string(entry.size));
}

// The claimed sizes decide whether an archive fits before anything is
// written, but they are only headers. Before claims above limit refuse the
// archive, they are read against the data, writing nothing: an entry that
// ends before its claim makes the archive malformed (Orvel::ZipError), so a
// few bytes claiming gigabytes never pass for a big or a disk-filling patch.
// Once more than limit bytes have really come out, the claims stand; the
// read stops there.
void CheckClaimsAgainstData(const Orvel::ZipReader& zip, uint64_t limit) {
    struct Enough {};
    uint64_t total = 0;  // never above limit
    try {
        for (size_t i = 0; i < zip.EntryCount(); ++i) {
            const Orvel::ZipEntryInfo& entry = zip.Entry(i);
            if (entry.isDirectory) continue;
            uint64_t held = 0;
            const auto count = [&](std::span<const uint8_t> piece) {
                held += piece.size();
                if (held > limit - total) throw Enough{};
            };
            zip.ReadTo(i, count, entry.size);
            if (held != entry.size) RaiseShortEntry(entry, held);
            total += held;
        }
    } catch (const Enough&) {
    }
}

void WriteEntry(const Orvel::ZipReader& zip, size_t index, const fs::path& target) {
    const Orvel::ZipEntryInfo& entry = zip.Entry(index);
    UpdateFileOps::MakeFolders(target.parent_path().string());
    UpdateFileOps::StagedFile file(target.string(), "unpack");
    // The directory's size can lie either way; the entry must hold exactly
    // what it claimed.
    uint64_t held = 0;
    zip.ReadTo(
        index,
        [&](std::span<const uint8_t> piece) {
            held += piece.size();
            file.Write(piece);
        },
        entry.size);
    if (held != entry.size) RaiseShortEntry(entry, held);
    file.Commit();
}

}  // namespace

void PatchUnpacker::SetMaxUnpackedBytes(uint64_t bytes) {
    maxUnpackedBytes_.store(bytes, std::memory_order_relaxed);
}

uint64_t PatchUnpacker::MaxUnpackedBytes() {
    return maxUnpackedBytes_.load(std::memory_order_relaxed);
}

bool PatchUnpacker::IsSafeEntryName(std::string_view name) {
    // "C:..." names a drive on the platforms that have them.
    const bool drive = name.size() >= 2 && name[1] == ':';
    return !drive && Native::PackageReader::IsAcceptableName(name);
}

void PatchUnpacker::Unpack(const std::string& archivePath, const std::string& outputPath) {
    CheckReadable(archivePath);
    const Orvel::ZipReader zip = Orvel::ZipReader::Open(archivePath);
    const uint64_t claimed = CheckEntries(zip);
    const uint64_t bound = MaxUnpackedBytes();
    if (claimed > bound) {
        CheckClaimsAgainstData(zip, bound);
        throw PatchRefusedError("patch archive entries hold more than " + std::to_string(bound) +
                                " bytes");
    }

    UpdateFileOps::RemoveTree(outputPath);
    const uint64_t free = FreeBytesAt(outputPath);
    if (claimed > free) {
        CheckClaimsAgainstData(zip, free);
        throw UpdateException(UpdateExceptionCode::DiskSpaceNotEnough,
                              "patch archive needs " + std::to_string(claimed) + " bytes, " +
                                  std::to_string(free) + " are free");
    }
    UpdateFileOps::MakeFolders(outputPath);

    const fs::path root(outputPath);
    for (size_t i = 0; i < zip.EntryCount(); ++i) {
        const Orvel::ZipEntryInfo& entry = zip.Entry(i);
        if (entry.isDirectory) continue;
        WriteEntry(zip, i, root / entry.name);
    }
}
