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

namespace {

[[noreturn]] void Raise(const char* what, const std::string& path, int error) {
    throw fs::filesystem_error(what, fs::path(path),
                               std::error_code(error, std::generic_category()));
}

std::string FolderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// A file open for writing that is closed, and removed unless kept, when it goes.
class TempFile {
public:
    explicit TempFile(const std::string& target) {
        std::vector<char> name(target.begin(), target.end());
        for (char c : std::string_view(".tmp.XXXXXX")) name.push_back(c);
        name.push_back('\0');
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) Raise("cannot create a temporary file beside", target, errno);
        path_ = name.data();
        // Readable like any other file the application writes, not mkstemp's 0600.
        ::fchmod(fd_, 0644);
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void WriteAll(std::string_view content) {
        while (!content.empty()) {
            const ssize_t n = ::write(fd_, content.data(), content.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Raise("cannot write", path_, errno);
            content.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void SyncAndClose() {
        if (::fsync(fd_) != 0) Raise("cannot flush", path_, errno);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) Raise("cannot close", path_, errno);
    }
    void RenameTo(const std::string& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0)
            Raise("cannot rename over", target, errno);
        kept_ = true;
    }

private:
    int fd_ = -1;
    bool kept_ = false;
    std::string path_;
};

}  // namespace

void AtomicFile::Write(const std::string& path, std::string_view content) {
    fs::create_directories(FolderOf(path));
    FileOpProbe::Reach("write", path);
    TempFile temp(path);
    temp.WriteAll(content);
    temp.SyncAndClose();
    FileOpProbe::Reach("rename", path);
    temp.RenameTo(path);
    FlushFolder(FolderOf(path));
}

void AtomicFile::Rename(const std::string& from, const std::string& to) {
    FileOpProbe::Reach("rename", to);
    if (::rename(from.c_str(), to.c_str()) != 0) Raise("cannot rename", from, errno);
    FlushFolder(FolderOf(to));
}

void AtomicFile::Remove(const std::string& path) {
    FileOpProbe::Reach("remove", path);
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT) return;
        Raise("cannot remove", path, errno);
    }
    FlushFolder(FolderOf(path));
}

void AtomicFile::FlushFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Raise("cannot open folder", folder, errno);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // Some file systems cannot flush a folder; their renames are as lasting as they get.
    if (result != 0 && error != EINVAL && error != EROFS)
        Raise("cannot flush folder", folder, error);
}
