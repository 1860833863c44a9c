/*
 * Reads files below one root folder and refuses names that lead out of it. Length and Read both go
 * through OpenInside, which checks the name's text, resolves links, checks the resolved path and
 * only then opens it. The result is an OpenFile that owns the descriptor or carries the failure
 * code to answer. No descriptor is kept between calls.
 */
#include "native/PackageReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>
#include <utility>

namespace Native {
namespace {

// Lengths are answered as int32_t, so larger files are turned away before any narrowing cast.
constexpr int64_t kMaxLength = std::numeric_limits<int32_t>::max();

// An open descriptor with the file's size, or the reason there is none.
struct OpenFile {
    int fd = -1;
    int64_t size = 0;
    int32_t failure = 0;

    static OpenFile Failed(int32_t reason) {
        OpenFile file;
        file.failure = reason;
        return file;
    }
    OpenFile() = default;
    // The source gives up its descriptor, so only one of the two objects closes it.
    OpenFile(OpenFile&& other) noexcept
        : fd(std::exchange(other.fd, -1)), size(other.size), failure(other.failure) {}
    OpenFile& operator=(OpenFile&&) = delete;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

// Compares whole path components, not characters: /data/pkg2/a is not inside /data/pkg, though the
// text begins the same. The folder itself does not count as inside. Both paths must already be
// canonical.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto [folderEnd, pathAt] =
        std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end() && pathAt != path.end();
}

// Resolves the name through symbolic links and opens it only when the file it
// names still lies inside the package folder. The folder itself is resolved on
// each read, so it may be created after the reader was made.
OpenFile OpenInside(const std::filesystem::path& root, std::string_view name) {
    if (root.empty()) return OpenFile::Failed(PackageReader::kBadArguments);
    if (!PackageReader::IsAcceptableName(name)) return OpenFile::Failed(PackageReader::kRefused);
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::canonical(root, error);
    if (error) return OpenFile::Failed(PackageReader::kUnreadable);
    // canonical needs the file to exist, so a missing file ends as kUnreadable.
    const std::filesystem::path resolved = std::filesystem::canonical(folder / name, error);
    if (error) return OpenFile::Failed(PackageReader::kUnreadable);
    if (!IsInside(resolved, folder)) return OpenFile::Failed(PackageReader::kRefused);

    OpenFile file;
    file.fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // Size and kind come from the open descriptor, so they describe the very file that will be
    // read. On the early returns the OpenFile destructor closes it.
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return OpenFile::Failed(PackageReader::kUnreadable);
    }
    if (info.st_size > kMaxLength) return OpenFile::Failed(PackageReader::kTooLarge);
    file.size = info.st_size;
    return file;
}

// Reads until `count` bytes arrived or the file ended; -1 on a read error.
int64_t ReadFromStart(int fd, uint8_t* out, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        // One pread may deliver less than asked, so the loop continues at offset done; 0 means the
        // file ended early.
        const ssize_t n = ::pread(fd, out + done, static_cast<std::size_t>(count - done), done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

}  // namespace

PackageReader::PackageReader(std::filesystem::path root) : root_(std::move(root)) {}

bool PackageReader::IsAcceptableName(std::string_view name) {
    // A leading slash has to go because joining an absolute path to the folder would replace the
    // folder.
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string_view::npos) return false;
    if (name.find('\0') != std::string_view::npos) return false;
    // Checks each piece between slashes: "a/../b" is refused, while "a..b" passes since no whole
    // piece is "..". For the last piece find gives npos, min turns that into the size, and start
    // then steps past the end.
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

int32_t PackageReader::Length(std::string_view name) const {
    const OpenFile file = OpenInside(root_, name);
    if (file.fd < 0) return file.failure;
    return static_cast<int32_t>(file.size);
}

int32_t PackageReader::Read(std::string_view name, uint8_t* buffer, int32_t offset,
                            int32_t count) const {
    if (buffer == nullptr) return Length(name);
    // The sum is taken in 64 bits: offset 2147483647 with count 1 would overflow an int32_t.
    if (offset < 0 || count < 0 || int64_t{offset} + count > kMaxLength) return kBadArguments;
    const OpenFile file = OpenInside(root_, name);
    if (file.fd < 0) return file.failure;
    // The offset applies to the buffer only; reading starts at the file's first byte. A count
    // above the file size is cut down, so the answer can be smaller than count.
    const int64_t wanted = std::min<int64_t>(count, file.size);
    const int64_t read = ReadFromStart(file.fd, buffer + offset, wanted);
    if (read < 0) return kUnreadable;
    return static_cast<int32_t>(read);
}

}  // namespace Native
