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

// Judges every entry; answers the total size the file entries claim.
uint64_t CheckEntries(const Orvel::ZipReader& zip) {
    const uint64_t bound = PatchUnpacker::MaxUnpackedBytes();
    uint64_t total = 0;
    for (size_t i = 0; i < zip.EntryCount(); ++i) {
        const Orvel::ZipEntryInfo& entry = zip.Entry(i);
        if (entry.isSymlink)
            throw PatchRefusedError("patch archive holds a link entry: \"" + entry.name + "\"");
        if (!PatchUnpacker::IsSafeEntryName(entry.name))
            throw PatchRefusedError("patch archive entry \"" + entry.name +
                                    "\" would land outside the unpack folder");
        if (entry.isDirectory) continue;
        if (entry.size > bound - total)
            throw PatchRefusedError("patch archive entries claim more than " +
                                    std::to_string(bound) + " bytes");
        total += entry.size;
    }
    return total;
}

void WriteEntry(const Orvel::ZipReader& zip, size_t index, const fs::path& target) {
    UpdateFileOps::MakeFolders(target.parent_path().string());
    UpdateFileOps::StagedFile file(target.string(), "unpack");
    // The directory's size can lie; what it claimed is all that may come out.
    zip.ReadTo(
        index, [&](std::span<const uint8_t> piece) { file.Write(piece); }, zip.Entry(index).size);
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

    UpdateFileOps::RemoveTree(outputPath);
    const uint64_t free = FreeBytesAt(outputPath);
    if (claimed > free)
        throw UpdateException(UpdateExceptionCode::DiskSpaceNotEnough,
                              "patch archive needs " + std::to_string(claimed) + " bytes, " +
                                  std::to_string(free) + " are free");
    UpdateFileOps::MakeFolders(outputPath);

    const fs::path root(outputPath);
    for (size_t i = 0; i < zip.EntryCount(); ++i) {
        const Orvel::ZipEntryInfo& entry = zip.Entry(i);
        if (entry.isDirectory) continue;
        WriteEntry(zip, i, root / entry.name);
    }
}
