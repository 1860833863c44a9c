/*
 * Replaces, renames and removes files so that the change survives a power loss. New content takes
 * one path: a temporary file beside the target, fsync, close, rename, then fsync of the folder,
 * and each step relies on the one before it. Staged owns the descriptor and the temporary name
 * along the way and cleans up whichever is left when a step throws.
 */
#include "files/update/AtomicFile.h"

#include "files/update/FileOpProbe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

void AtomicFile::Raise(const char* what, const std::string& path, int error) {
    throw fs::filesystem_error(what, fs::path(path),
                               std::error_code(error, std::generic_category()));
}

std::string AtomicFile::FolderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

AtomicFile::Staged::Staged(const std::string& target, std::string_view kind) : target_(target) {
    FileOpProbe::Reach(kind, target);
    std::vector<char> name(target.begin(), target.end());
    // mkostemp needs a writable buffer ending in six X characters, which it overwrites with the
    // name it chose. Keeping the target's folder keeps both names on one file system, as rename
    // requires.
    for (char c : std::string_view(".tmp.XXXXXX")) name.push_back(c);
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) Raise("cannot create a temporary file beside", target, errno);
    path_ = name.data();
    // Readable like any other file the application writes, not mkstemp's 0600.
    ::fchmod(fd_, 0644);
}

AtomicFile::Staged::~Staged() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
}

void AtomicFile::Staged::Write(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        // Interrupted by a signal before anything was written: try the same bytes again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Raise("cannot write", path_, errno);
        // write may accept only part of the span; the loop goes on with the rest.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

void AtomicFile::Staged::Commit() {
    // Flushed before the rename: after a power loss the name holds the whole
    // content, never an empty file.
    if (::fsync(fd_) != 0) Raise("cannot flush", path_, errno);
    const int fd = fd_;
    // Given up before the close, so that the destructor cannot close the same number again if
    // close reports an error.
    fd_ = -1;
    if (::close(fd) != 0) Raise("cannot close", path_, errno);
    FileOpProbe::Reach("rename", target_);
    if (::rename(path_.c_str(), target_.c_str()) != 0) Raise("cannot rename over", target_, errno);
    // Set before the folder flush: the temporary name is gone after the rename, so nothing is left
    // to unlink even if the flush throws.
    committed_ = true;
    FlushFolder(FolderOf(target_));
}

void AtomicFile::Write(const std::string& path, std::string_view content) {
    fs::create_directories(FolderOf(path));
    Staged file(path, "write");
    file.Write(std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
    file.Commit();
}

void AtomicFile::Rename(const std::string& from, const std::string& to) {
    FileOpProbe::Reach("rename", to);
    if (::rename(from.c_str(), to.c_str()) != 0) Raise("cannot rename", from, errno);
    FlushFolder(FolderOf(to));
}

void AtomicFile::Remove(const std::string& path) {
    FileOpProbe::Reach("remove", path);
    if (::unlink(path.c_str()) != 0) {
        // A file that is already missing counts as removed, and the folder is not flushed for it.
        if (errno == ENOENT) return;
        Raise("cannot remove", path, errno);
    }
    FlushFolder(FolderOf(path));
}

void AtomicFile::FlushFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Raise("cannot open folder", folder, errno);
    const int result = ::fsync(fd);
    // Saved at once, since the close below may overwrite errno.
    const int error = errno;
    ::close(fd);
    // Some file systems cannot flush a folder; their renames are as lasting as they get.
    if (result != 0 && error != EINVAL && error != EROFS)
        Raise("cannot flush folder", folder, error);
}
