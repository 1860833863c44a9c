/*
 * Wraps a POSIX file descriptor for sequential reading. The constructor accepts only regular
 * files, so Length is a real size and Read comes to an end; system call failures leave through
 * Fail as exceptions.
 */
#include "files/ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace Framework {

namespace {

[[noreturn]] void Fail(int error, const std::string& what, const std::string& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path);
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) Fail(errno, "failed to open file", path);
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        // close may change errno, so the reason is saved first. The constructor has to close the
        // descriptor itself, since the destructor does not run when it throws.
        const int error = errno;
        ::close(fd_);
        Fail(error, "failed to open file", path);
    }
    // A directory opens on this platform, and a device could be read forever.
    if (!S_ISREG(info.st_mode)) {
        ::close(fd_);
        Fail(S_ISDIR(info.st_mode) ? EISDIR : EINVAL, "failed to open file", path);
    }
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

ReadOnlyFile::~ReadOnlyFile() {
    ::close(fd_);
}

int64_t ReadOnlyFile::Length() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) Fail(errno, "failed to read file", path_);
    return static_cast<int64_t>(info.st_size);
}

std::size_t ReadOnlyFile::Read(std::span<uint8_t> into) {
    std::size_t done = 0;
    // read may deliver less than asked before the end, so it is repeated until the span is full or
    // it answers 0. A signal that interrupts it is no error and only repeats the call.
    while (done < into.size()) {
        const ssize_t got = ::read(fd_, into.data() + done, into.size() - done);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail(errno, "failed to read file", path_);
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace Framework
