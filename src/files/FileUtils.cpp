// FileUtils: the package, real-file reads, relative paths, sizes for people
// and free disk space.
#include "files/FileUtils.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <system_error>

#include "core/Log.h"
#include "files/FolderWalk.h"
#include "files/ReadOnlyFile.h"
#include "native/NativeLibrary.h"
#include "platform/AndroidUtils.h"
#include "platform/SdkDeviceTool.h"

namespace fs = std::filesystem;
using Log = Common::Log;

namespace Framework {

namespace {

// "{0:##}" of a float: its first seven significant digits, then a whole
// number, each step rounding half away from zero. Rounding once would differ
// for values just below a half, such as 1000.49994.
std::string FormatWholeNumber(float value) {
    // Writing the range test as a negation also sends NaN this way. FormatFileSize passes values
    // from just over 1 to 2048, so its calls go on to the digit steps below.
    if (!(value >= 1.0f && value < 1e6f)) return std::to_string(std::llround(value));
    // Six whole digits, the point, 30 decimals and the terminator need 38 characters at most, so
    // 64 cannot truncate.
    char exact[64];
    // Exact: a float of this size has at most 23 binary, so 23 decimal, places.
    std::snprintf(exact, sizeof exact, "%.30f", static_cast<double>(value));
    const std::string_view text(exact);
    const auto point = text.find('.');
    // The range test leaves one to six digits before the point, so places runs from 6 down to 1
    // and is never zero.
    const std::size_t places = 7 - point;  // fractional digits among the seven

    // For 1000.49994 the first seven digits give 1000499; the next digit is 9, so it becomes
    // 1000500. With scale 1000 the remainder is 500, which rounds up to 1001, where rounding once
    // would give 1000.
    int64_t digits = 0;
    for (char c : text.substr(0, point)) digits = digits * 10 + (c - '0');
    for (char c : text.substr(point + 1, places)) digits = digits * 10 + (c - '0');
    // The digits are held as one integer, so a carry runs through as many nines as needed.
    if (text[point + 1 + places] >= '5') ++digits;

    int64_t scale = 1;
    for (std::size_t i = 0; i < places; ++i) scale *= 10;
    // Doubling the remainder keeps the test for a half in integers, with no second floating-point
    // error.
    const int64_t whole = digits / scale + ((digits % scale) * 2 >= scale ? 1 : 0);
    return std::to_string(whole);
}

// Returns a view into the caller's buffer and copies nothing. A buffer of 10 with offset 4 accepts
// count 6 and throws on 7; offset 10 with count 0 is a valid empty window.
std::span<uint8_t> Window(std::span<uint8_t> buffer, int32_t offset, int32_t count,
                          const char* what) {
    // The order matters: the offset is known to be within the size before it is subtracted, so the
    // unsigned subtraction cannot wrap.
    if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) > buffer.size() ||
        static_cast<std::size_t>(count) > buffer.size() - static_cast<std::size_t>(offset))
        throw std::out_of_range(std::string(what) + ": offset " + std::to_string(offset) +
                                " and count " + std::to_string(count) +
                                " do not lie inside a buffer of " + std::to_string(buffer.size()) +
                                " bytes");
    return buffer.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
}

// The package is asked about only once Initialize opened it.
void RequireOpenPackage() {
    if (FileUtils::androidUtils.load()) return;
    throw std::logic_error(
        "Framework.FileUtils: the package is not open (FileUtils.Initialize was not called)");
}

}  // namespace

void FileUtils::Initialize() {
    auto android =
        std::make_shared<const Platform::AndroidJavaClass>(Platform::AndroidUtils::kClassName);
    auto native = std::make_shared<const Platform::AndroidJavaClass>(
        Platform::NativeAndroidUtils::kClassName);
    // Both handles are shared pointers, so a thread that loaded an earlier one keeps it alive when
    // a repeated call replaces it.
    androidUtils.store(android);
    nativeAndroidUtils.store(native);

    // The platform hands the package to the native reader through this.
    Platform::NativeAndroidUtils::SetAssetManagerHook([](const Platform::AssetManager& manager) {
        Native::SetPackageRoot(manager.PackageFolder());
    });
    // The hook is installed before this hand-over, so it is already in place when the native
    // plugin class receives the asset manager.
    const auto assetManager = android->CallStatic<Platform::JavaObjectRef>("assetManager");
    native->CallStatic("SetAssetManager", assetManager);
}

bool FileUtils::IsStreamingAssetsFileExists(const std::string& fileName) {
    RequireOpenPackage();
    return Platform::AndroidUtils::IsFileExists(fileName);
}

int32_t FileUtils::ReadStreamingAssetAllBytes(const std::string& fileName,
                                              std::span<uint8_t> buffer, int32_t offset,
                                              int32_t count) {
    // Only a null data pointer asks for the length. An empty span with a non-null pointer is an
    // ordinary read and goes through the bounds check.
    if (buffer.data() == nullptr)
        return Native::ReadPackageFile(fileName.c_str(), nullptr, offset, count);
    // Called only for its check. The reader below gets the start of the buffer together with the
    // offset, so the window's own pointer must not be passed there.
    Window(buffer, offset, count, "ReadStreamingAssetAllBytes");
    return Native::ReadPackageFile(fileName.c_str(), buffer.data(), offset, count);
}

bool FileUtils::IsFileExists(const std::string& fileName) {
    // The error code form makes a path that cannot be examined count as absent instead of
    // throwing. A folder gives false too.
    std::error_code error;
    return !fileName.empty() && fs::is_regular_file(fileName, error);
}

int32_t FileUtils::ReadAllBytes(const std::string& fileName, std::span<uint8_t> buffer,
                                int32_t offset, int32_t count) {
    if (!IsFileExists(fileName)) return -1;
    ReadOnlyFile file(fileName);
    if (buffer.data() == nullptr) {
        const int64_t length = file.Length();
        // Checked before the cast, which would otherwise turn a large length into a wrong or
        // negative number.
        if (length > std::numeric_limits<int32_t>::max())
            throw std::length_error("ReadAllBytes: file too large for a 32-bit length: " +
                                    fileName);
        return static_cast<int32_t>(length);
    }
    // The offset is a place in the buffer, not in the file.
    return static_cast<int32_t>(file.Read(Window(buffer, offset, count, "ReadAllBytes")));
}

// The root is compared as plain text, so both paths must be spelled the same way. With root
// "/a/b", "/a/b/c.txt" gives "c.txt", and so does root "/a/b/"; a path equal to the root gives an
// empty string.
std::string FileUtils::RelativePath(const std::string& rootPath, const std::string& path) {
    std::string_view rest(path);
    if (!rootPath.empty() && rest.starts_with(rootPath)) rest.remove_prefix(rootPath.size());
    // CopyDirectory joins the result to its destination, and joining a path with a leading slash
    // would discard the destination.
    if (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
    return std::string(rest);
}

// Making both paths full first lets the text comparison work when one entry was given relatively.
std::string FileUtils::RelativePath(const fs::directory_entry& root,
                                    const fs::directory_entry& entry) {
    return RelativePath(FolderWalk::FullPath(root.path()).string(),
                        FolderWalk::FullPath(entry.path()).string());
}

// Both limits belong to the smaller unit: 1024 stays "1024 byte" and 1048576 is "1024 KB". A size
// of 1536 is 1.5 and rounds to "2 KB". Negative sizes come out as bytes.
std::string FileUtils::FormatFileSize(int32_t size) {
    if (size > 1048576)
        return FormatWholeNumber(static_cast<float>(size) / 1024.0f / 1024.0f) + " MB";
    if (size <= 1024) return std::to_string(size) + " byte";
    return FormatWholeNumber(static_cast<float>(size) / 1024.0f) + " KB";
}

int64_t FileUtils::GetFreeDiskSpace() {
    RequireOpenPackage();
    const int64_t pluginAnswer = Platform::AndroidUtils::GetFreeDiskSpace();
    Log::DebugFormat("剩余空间1{0}", pluginAnswer);
    // Loaded once into a local, so the null test and the call use the same pointer even if the
    // query is replaced in between. The plugin's answer above is only logged.
    const DiskSpaceQuery sdk = availableDiskSpace_.load();
    const int64_t sdkAnswer = sdk ? sdk() : Platform::SdkDeviceTool::AvailableDiskSpace();
    Log::DebugFormat("剩余空间{0}", sdkAnswer);
    return sdkAnswer;
}

void FileUtils::SetAvailableDiskSpaceQuery(DiskSpaceQuery query) {
    availableDiskSpace_.store(query);
}

}  // namespace Framework
