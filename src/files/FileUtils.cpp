#include "files/FileUtils.h"

#include <tbb/parallel_invoke.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "core/Log.h"
#include "core/LuaNative.h"
#include "core/RunOnUIThread.h"
#include "files/MD5Utils.h"
#include "files/ReadOnlyFile.h"
#include "native/NativeLibrary.h"
#include "platform/AndroidUtils.h"
#include "sdk/ZendriTool.h"

namespace fs = std::filesystem;
using Log = Common::Log;

namespace Framework {

namespace {

// Absolute and normal, without a trailing separator, so that a root joins and
// compares the same however the caller wrote it.
fs::path FullPath(const fs::path& path) {
    fs::path full = fs::absolute(path).lexically_normal();
    if (full.has_relative_path() && !full.has_filename()) full = full.parent_path();
    return full;
}

bool IsDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool IsFolderEntry(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_directory(error);
}

bool IsFileEntry(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error);
}

// The extension with its dot, as the exclusion lists write it: ".bytes" for
// "a.lua.bytes", ".gitignore" for ".gitignore", "" for "a" and for "a.".
std::string Extension(const fs::path& file) {
    const std::string name = file.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return {};
    return name.substr(dot);
}

bool IsExcluded(const fs::path& file, const std::vector<std::string>& excluded) {
    if (excluded.empty()) return false;
    return std::find(excluded.begin(), excluded.end(), Extension(file)) != excluded.end();
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// '*' matches any run of characters, '?' any one; "*.*" matches every name.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*") return true;
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n, ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++, starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1, n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

template <class Keep>
std::vector<fs::path> ListEntries(const fs::path& root, bool allDepths, Keep keep) {
    std::vector<fs::path> found;
    auto add = [&](const fs::directory_entry& entry) {
        if (keep(entry)) found.push_back(entry.path());
    };
    if (allDepths)
        for (const auto& entry : fs::recursive_directory_iterator(root)) add(entry);
    else
        for (const auto& entry : fs::directory_iterator(root)) add(entry);
    return found;
}

// Everything of one kind below a root, by full and by relative path.
struct TreeListing {
    struct Entry {
        fs::path full;
        std::string relative;
    };
    std::vector<Entry> entries;
    std::unordered_set<std::string> relatives;

    bool Contains(const std::string& relative) const { return relatives.contains(relative); }
};

template <class Keep>
TreeListing ListTree(const fs::path& root, Keep keep) {
    TreeListing listing;
    const std::string rootText = root.string();
    for (fs::path& full : ListEntries(root, true, keep)) {
        std::string relative = FileUtils::RelativePath(rootText, full.string());
        listing.relatives.insert(relative);
        listing.entries.push_back({std::move(full), std::move(relative)});
    }
    return listing;
}

class Progress {
public:
    using Report = void (*)(const std::string& message, float progress);

    Progress(Report report, std::size_t total) : report_(report), total_(total) {}

    void Step(const fs::path& path) {
        ++done_;
        report_(path.string(), static_cast<float>(done_) / static_cast<float>(total_));
    }

private:
    Report report_;
    std::size_t total_;
    std::size_t done_ = 0;
};

void CreateDirectoryLogged(const fs::path& folder) {
    if (IsDirectory(folder)) return;
    Log::Debug("Create Directory " + folder.string());
    fs::create_directories(folder);
}

// The same length and, digested in parallel, the same MD5.
bool SameContent(const fs::path& a, const fs::path& b) {
    if (fs::file_size(a) != fs::file_size(b)) return false;
    std::string digestA, digestB;
    tbb::parallel_invoke([&] { digestA = MD5Utils::GetFileMD5(a.string()); },
                         [&] { digestB = MD5Utils::GetFileMD5(b.string()); });
    return digestA == digestB;
}

void MirrorFolders(const fs::path& srcRoot, const fs::path& destRoot, Progress::Report report) {
    const TreeListing destFolders = ListTree(destRoot, IsFolderEntry);
    const TreeListing srcFolders = ListTree(srcRoot, IsFolderEntry);
    Progress progress(report, destFolders.entries.size() + srcFolders.entries.size());

    for (const auto& folder : srcFolders.entries) {
        progress.Step(folder.full);
        if (!destFolders.Contains(folder.relative))
            fs::create_directories(destRoot / folder.relative);
    }
    for (const auto& folder : destFolders.entries) {
        progress.Step(folder.full);
        std::error_code error;
        // A folder inside one removed before is already gone.
        if (srcFolders.Contains(folder.relative) || !fs::exists(folder.full, error)) continue;
        fs::remove_all(folder.full);
        Log::DebugFormat("Remove Directory {0}", folder.full.string());
    }
}

void MirrorFiles(const fs::path& srcRoot, const fs::path& destRoot,
                 const std::vector<std::string>& excluded, Progress::Report report) {
    const TreeListing destFiles = ListTree(destRoot, IsFileEntry);
    const TreeListing srcFiles = ListTree(srcRoot, IsFileEntry);
    Progress progress(report, destFiles.entries.size() + srcFiles.entries.size());

    for (const auto& file : srcFiles.entries) {
        progress.Step(file.full);
        if (IsExcluded(file.full, excluded)) continue;
        const fs::path target = destRoot / file.relative;
        if (destFiles.Contains(file.relative) && SameContent(file.full, target)) continue;
        fs::copy_file(file.full, target, fs::copy_options::overwrite_existing);
        Log::Debug("Copy File " + target.string());
    }
    for (const auto& file : destFiles.entries) {
        progress.Step(file.full);
        if (IsExcluded(file.full, excluded) || srcFiles.Contains(file.relative)) continue;
        fs::remove(file.full);
        Log::Debug("Remove File " + file.full.string());
    }
}

// "{0:##}" of a float: its first seven significant digits, then a whole
// number, each step rounding half away from zero. Rounding once would differ
// for values just below a half, such as 1000.49994.
std::string FormatWholeNumber(float value) {
    if (!(value >= 1.0f && value < 1e6f)) return std::to_string(std::llround(value));
    char exact[64];
    // Exact: a float of this size has at most 23 binary, so 23 decimal, places.
    std::snprintf(exact, sizeof exact, "%.30f", static_cast<double>(value));
    const std::string_view text(exact);
    const auto point = text.find('.');
    const std::size_t places = 7 - point;  // fractional digits among the seven

    int64_t digits = 0;
    for (char c : text.substr(0, point)) digits = digits * 10 + (c - '0');
    for (char c : text.substr(point + 1, places)) digits = digits * 10 + (c - '0');
    if (text[point + 1 + places] >= '5') ++digits;

    int64_t scale = 1;
    for (std::size_t i = 0; i < places; ++i) scale *= 10;
    const int64_t whole = digits / scale + ((digits % scale) * 2 >= scale ? 1 : 0);
    return std::to_string(whole);
}

std::span<uint8_t> Window(std::span<uint8_t> buffer, int32_t offset, int32_t count,
                          const char* what) {
    if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) > buffer.size() ||
        static_cast<std::size_t>(count) > buffer.size() - static_cast<std::size_t>(offset))
        throw std::out_of_range(std::string(what) + ": offset " + std::to_string(offset) +
                                " and count " + std::to_string(count) +
                                " do not lie inside a buffer of " + std::to_string(buffer.size()) +
                                " bytes");
    return buffer.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
}

std::shared_ptr<const Platform::AndroidJavaClass> RequireHandle(
    const std::atomic<std::shared_ptr<const Platform::AndroidJavaClass>>& handle) {
    auto current = handle.load();
    if (!current)
        throw std::logic_error(
            "Framework.FileUtils: the package is not open (FileUtils.Initialize was not called)");
    return current;
}

void CopyFileContents(const std::string& srcFile, const std::string& destFile) {
    ReadOnlyFile source(srcFile);
    const fs::path dest(destFile);
    if (dest.has_parent_path()) fs::create_directories(dest.parent_path());
    std::error_code error;
    // Truncating the destination would destroy the source.
    if (fs::equivalent(srcFile, dest, error))
        throw std::invalid_argument("CopyFileAsync: " + srcFile + " and " + destFile +
                                    " are the same file");
    std::ofstream out(dest, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("failed to create file " + destFile);

    SharedBytePool::Buffer chunk = SharedBytePool::Shared().Rent(std::size_t{1} << 20);
    struct GiveBack {
        SharedBytePool::Buffer& chunk;
        ~GiveBack() { SharedBytePool::Shared().Return(std::move(chunk)); }
    } giveBack{chunk};
    while (const std::size_t got = source.Read(chunk)) {
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(got));
        if (!out) throw std::runtime_error("failed to write file " + destFile);
    }
    out.close();
    if (!out) throw std::runtime_error("failed to write file " + destFile);
}

void CheckSearchOption(FileUtils::SearchOption option) {
    if (option == FileUtils::SearchOption::TopDirectoryOnly ||
        option == FileUtils::SearchOption::AllDirectories)
        return;
    throw std::invalid_argument("searchOption must be 0 (top folder only) or 1 (all depths), not " +
                                std::to_string(static_cast<int32_t>(option)));
}

// Hands a message back to the pool however its delivery ends.
struct BackToPool {
    std::shared_ptr<FileUtils::SyncMessageData> data;
    ~BackToPool() { FileUtils::objectPoolSyncMessageData().push(std::move(data)); }
};

}  // namespace

void FileUtils::SetOnMirrorCallback(MirrorCallback callback) {
    onMirrorCallback_ = std::move(callback);
    hasMirrorCallback_.store(static_cast<bool>(onMirrorCallback_), std::memory_order_release);
}

tbb::concurrent_queue<std::shared_ptr<FileUtils::SyncMessageData>>&
FileUtils::objectPoolSyncMessageData() {
    static tbb::concurrent_queue<std::shared_ptr<SyncMessageData>> pool;
    return pool;
}

void FileUtils::Initialize() {
    auto android =
        std::make_shared<const Platform::AndroidJavaClass>(Platform::AndroidUtils::kClassName);
    auto native = std::make_shared<const Platform::AndroidJavaClass>(
        Platform::NativeAndroidUtils::kClassName);
    androidUtils.store(android);
    nativeAndroidUtils.store(native);

    // The platform hands the package to the native reader through this.
    Platform::NativeAndroidUtils::SetAssetManagerHook([](const Platform::AssetManager& manager) {
        Native::SetPackageRoot(manager.PackageFolder());
    });
    const auto assetManager = android->CallStatic<Platform::JavaObjectRef>("assetManager");
    native->CallStatic("SetAssetManager", assetManager);
}

bool FileUtils::IsStreamingAssetsFileExists(const std::string& fileName) {
    return RequireHandle(androidUtils)->CallStatic<bool>("IsFileExists", fileName);
}

int32_t FileUtils::ReadStreamingAssetAllBytes(const std::string& fileName,
                                              std::span<uint8_t> buffer, int32_t offset,
                                              int32_t count) {
    if (buffer.data() == nullptr)
        return LuaNative::NativeJNIReadAllBytes(fileName.c_str(), nullptr, offset, count);
    Window(buffer, offset, count, "ReadStreamingAssetAllBytes");
    return LuaNative::NativeJNIReadAllBytes(fileName.c_str(), buffer.data(), offset, count);
}

bool FileUtils::IsFileExists(const std::string& fileName) {
    std::error_code error;
    return !fileName.empty() && fs::is_regular_file(fileName, error);
}

int32_t FileUtils::ReadAllBytes(const std::string& fileName, std::span<uint8_t> buffer,
                                int32_t offset, int32_t count) {
    if (!IsFileExists(fileName)) return -1;
    ReadOnlyFile file(fileName);
    if (buffer.data() == nullptr) {
        const int64_t length = file.Length();
        if (length > std::numeric_limits<int32_t>::max())
            throw std::length_error("ReadAllBytes: file too large for a 32-bit length: " +
                                    fileName);
        return static_cast<int32_t>(length);
    }
    return static_cast<int32_t>(file.Read(Window(buffer, offset, count, "ReadAllBytes")));
}

std::string FileUtils::RelativePath(const std::string& rootPath, const std::string& path) {
    std::string_view rest(path);
    if (!rootPath.empty() && rest.starts_with(rootPath)) rest.remove_prefix(rootPath.size());
    if (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
    return std::string(rest);
}

std::string FileUtils::RelativePath(const fs::directory_entry& root,
                                    const fs::directory_entry& entry) {
    return RelativePath(FullPath(root.path()).string(), FullPath(entry.path()).string());
}

std::string FileUtils::FormatFileSize(int32_t size) {
    if (size > 1048576)
        return FormatWholeNumber(static_cast<float>(size) / 1024.0f / 1024.0f) + " MB";
    if (size <= 1024) return std::to_string(size) + " byte";
    return FormatWholeNumber(static_cast<float>(size) / 1024.0f) + " KB";
}

int64_t FileUtils::GetFreeDiskSpace() {
    const int64_t pluginAnswer =
        RequireHandle(androidUtils)->CallStatic<int64_t>("GetFreeDiskSpace");
    Log::DebugFormat("剩余空间1{0}", pluginAnswer);
    const int64_t sdkAnswer = Zendri::SDK::ZendriTool::GetAvailableDiskSpace();
    Log::DebugFormat("剩余空间{0}", sdkAnswer);
    return sdkAnswer;
}

Orvel::Task<void> FileUtils::MirrorFolder(std::string srcPath, std::string destPath,
                                          std::optional<std::string> excludeFiles) {
    if (!IsDirectory(srcPath))
        throw std::runtime_error("failed to MirrorFolder: invalid src path " + srcPath);
    const fs::path srcRoot = FullPath(srcPath);
    const fs::path destRoot = FullPath(destPath);
    CreateDirectoryLogged(destRoot);
    RunOnUIThread::Instance();  // made here, on the main thread, before the worker posts
    if (!excludeFiles) throw std::invalid_argument("failed to MirrorFolder: no excludeFiles given");

    auto body = Orvel::RunOnWorker([srcRoot, destRoot, excluded = Split(*excludeFiles, ';')] {
        MirrorBody(srcRoot, destRoot, excluded);
    });
    co_await body;
}

void FileUtils::MirrorBody(const fs::path& srcRoot, const fs::path& destRoot,
                           const std::vector<std::string>& excluded) {
    ReportProgress("Scaning folders...", 0);
    MirrorFolders(srcRoot, destRoot, &FileUtils::ReportProgress);
    MirrorFiles(srcRoot, destRoot, excluded, &FileUtils::ReportProgress);
}

void FileUtils::ReportProgress(const std::string& message, float progress) {
    if (!hasMirrorCallback_.load(std::memory_order_acquire)) return;
    std::shared_ptr<SyncMessageData> data;
    if (!objectPoolSyncMessageData().try_pop(data)) data = std::make_shared<SyncMessageData>();
    data->Type = SyncMessageData::MessageType::OnProgress;
    data->Message = message;
    data->Progress = progress;
    RunOnUIThread::Instance().Post(&FileUtils::DeliverSyncMessage, std::move(data));
}

void FileUtils::DeliverSyncMessage(const std::any& state) {
    BackToPool message{std::any_cast<std::shared_ptr<SyncMessageData>>(state)};
    if (message.data->Type != SyncMessageData::MessageType::OnProgress) return;
    // A copy: the callback may set another one while it runs.
    const MirrorCallback callback = onMirrorCallback_;
    if (callback) callback(message.data->Message, message.data->Progress);
}

void FileUtils::CopyDirectory(const std::string& srcDirPath, const std::string& destDirPath,
                              const std::vector<std::string>& excludeFileExts,
                              SearchOption searchOption) {
    CheckSearchOption(searchOption);
    const fs::path srcRoot = FullPath(srcDirPath);
    const fs::path destRoot = FullPath(destDirPath);
    const std::string rootText = srcRoot.string();
    const bool allDepths = searchOption == SearchOption::AllDirectories;
    CreateDirectoryLogged(destRoot);

    for (const fs::path& folder : ListEntries(srcRoot, allDepths, IsFolderEntry)) {
        const fs::path target = destRoot / RelativePath(rootText, folder.string());
        fs::create_directories(target);
        Log::Debug("Create Directory " + target.string());
    }
    for (const fs::path& file : ListEntries(srcRoot, allDepths, IsFileEntry)) {
        if (IsExcluded(file, excludeFileExts)) continue;
        const fs::path target = destRoot / RelativePath(rootText, file.string());
        fs::copy_file(file, target, fs::copy_options::overwrite_existing);
        Log::Debug("Copy File " + file.string() + " => " + target.string());
    }
}

Orvel::Task<void> FileUtils::CopyDirectoryAsync(std::string srcDirPath, std::string destDirPath,
                                                std::vector<std::string> excludeFileExts,
                                                SearchOption searchOption) {
    auto copy = Orvel::RunOnWorker([src = std::move(srcDirPath), dest = std::move(destDirPath),
                                    excluded = std::move(excludeFileExts), searchOption] {
        CopyDirectory(src, dest, excluded, searchOption);
    });
    co_await copy;
}

Orvel::Task<void> FileUtils::DeleteDirectoryAsync(std::string dirPath) {
    auto removal = Orvel::RunOnWorker([path = std::move(dirPath)] { fs::remove_all(path); });
    co_await removal;
}

Orvel::Task<void> FileUtils::CopyFileAsync(std::string srcFile, std::string destFile) {
    auto copy = Orvel::RunOnWorker(
        [src = std::move(srcFile), dest = std::move(destFile)] { CopyFileContents(src, dest); });
    co_await copy;
}

void FileUtils::MergeFolder(const std::string& srcFolder, const std::string& destFolder) {
    if (!IsDirectory(srcFolder)) return;
    const fs::path dest(destFolder);
    fs::create_directories(dest);
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(srcFolder)) {
        if (IsFileEntry(entry))
            fs::copy_file(entry.path(), dest / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        else if (IsFolderEntry(entry))
            folders.push_back(entry.path());
    }
    for (const fs::path& folder : folders)
        MergeFolder(folder.string(), (dest / folder.filename()).string());
}

void FileUtils::CopyDirectorySync(const std::string& sourceDir, const std::string& destinationDir,
                                  bool recursive) {
    if (!IsDirectory(sourceDir))
        throw DirectoryNotFoundException("Source directory not found: " +
                                         FullPath(sourceDir).string());
    const std::vector<fs::path> folders = ListEntries(sourceDir, false, IsFolderEntry);
    const fs::path dest(destinationDir);
    fs::create_directories(dest);
    for (const fs::path& file : ListEntries(sourceDir, false, IsFileEntry))
        fs::copy_file(file, dest / file.filename());  // an existing target is an error
    if (!recursive) return;
    for (const fs::path& folder : folders)
        CopyDirectorySync(folder.string(), (dest / folder.filename()).string(), true);
}

void FileUtils::ForeachFileInDir(const std::string& root, const FileOperation& op,
                                 const std::string& partern) {
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    try {
        for (const auto& entry : fs::directory_iterator(FullPath(root))) {
            if (IsFileEntry(entry) && MatchesPattern(entry.path().filename().string(), partern))
                files.push_back(entry.path());
            else if (IsFolderEntry(entry))
                folders.push_back(entry.path());
        }
    } catch (const fs::filesystem_error& e) {
        Log::Error(e.what());
        return;
    }
    if (op)
        for (const fs::path& file : files) op(file);
    for (const fs::path& folder : folders) ForeachFileInDir(folder.string(), op, "*.*");
}

void FileUtils::SelectFileInExplorer(const std::string& /*path*/) {}

FileReadCallback::FileReadCallback(const std::string& /*interfaceName*/)
    : interfaceName_(kInterfaceName) {}

FileReadCallback::~FileReadCallback() {
    try {
        SharedBytePool::Shared().Return(std::move(buffer));
    } catch (const std::invalid_argument&) {
        // A buffer put into the public field by hand is not the pool's: freed.
    }
}

std::span<uint8_t> FileReadCallback::GetBuffer(int32_t fileSize) {
    if (fileSize < 0)
        throw std::invalid_argument("FileReadCallback.GetBuffer: negative size " +
                                    std::to_string(fileSize));
    SharedBytePool::Shared().Return(std::move(buffer));
    buffer = SharedBytePool::Shared().Rent(static_cast<std::size_t>(fileSize));
    return buffer;
}

void FileReadCallback::Dispose() {
    if (isDisposed) return;
    isDisposed = true;
    SharedBytePool::Shared().Return(std::move(buffer));
    buffer = {};
}

}  // namespace Framework

// One buffer, read and written in place, with one position for both. Only
// the get area is used: every write goes through xsputn, which writes at the
// read position and moves it on, so the two can never drift apart.
class RecyclableMemoryStream::Buffer : public std::streambuf {
public:
    explicit Buffer(RecyclableMemoryStreamManager& manager) : manager_(manager) {}
    ~Buffer() override { manager_.ReturnBuffer(std::move(bytes_)); }

    std::size_t Length() const { return length_; }

    void SetLength(std::size_t length) {
        Reserve(length);
        if (length > length_) std::fill(bytes_.begin() + length_, bytes_.begin() + length, 0);
        const std::size_t position = std::min(Position(), length);
        length_ = length;
        Place(position);
    }

    std::span<uint8_t> Content() { return std::span(bytes_.data(), length_); }

protected:
    int_type underflow() override {
        return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
    }

    std::streamsize xsputn(const char_type* text, std::streamsize count) override {
        if (count <= 0) return 0;
        const std::size_t position = Position();
        const auto size = static_cast<std::size_t>(count);
        Reserve(position + size);
        std::copy_n(text, size, Base() + position);
        length_ = std::max(length_, position + size);
        Place(position + size);
        return count;
    }

    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char_type ch = traits_type::to_char_type(c);
        xsputn(&ch, 1);
        return c;
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                     std::ios_base::openmode /*which: one position serves both*/) override {
        off_type from = 0;
        if (dir == std::ios_base::end) from = static_cast<off_type>(length_);
        if (dir == std::ios_base::cur) from = static_cast<off_type>(Position());
        const off_type target = from + offset;
        if (target < 0 || target > static_cast<off_type>(length_)) return pos_type(off_type(-1));
        Place(static_cast<std::size_t>(target));
        return pos_type(target);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    char* Base() { return reinterpret_cast<char*>(bytes_.data()); }
    std::size_t Position() const { return static_cast<std::size_t>(gptr() - eback()); }

    void Reserve(std::size_t capacity) {
        if (capacity <= bytes_.size()) return;
        const std::size_t position = Position();
        std::vector<uint8_t> bigger = manager_.RentBuffer(std::max(capacity, bytes_.size() * 2));
        std::copy_n(bytes_.begin(), length_, bigger.begin());
        manager_.ReturnBuffer(std::move(bytes_));
        bytes_ = std::move(bigger);
        Place(position);
    }

    void Place(std::size_t position) {
        char* base = Base();
        setg(base, base + position, base + length_);
    }

    RecyclableMemoryStreamManager& manager_;
    std::vector<uint8_t> bytes_;
    std::size_t length_ = 0;
};

RecyclableMemoryStream::RecyclableMemoryStream(RecyclableMemoryStreamManager& manager)
    : std::iostream(nullptr), buffer_(std::make_unique<Buffer>(manager)) {
    rdbuf(buffer_.get());
}

RecyclableMemoryStream::~RecyclableMemoryStream() = default;

std::size_t RecyclableMemoryStream::Length() const {
    return buffer_->Length();
}

void RecyclableMemoryStream::SetLength(std::size_t length) {
    buffer_->SetLength(length);
}

std::span<uint8_t> RecyclableMemoryStream::GetBuffer() {
    return buffer_->Content();
}

RecyclableMemoryStreamManager::RecyclableMemoryStreamManager(std::size_t blockSize,
                                                             std::size_t largeBufferMultiple,
                                                             std::size_t maximumBufferSize)
    : blockSize_(blockSize),
      largeBufferMultiple_(largeBufferMultiple),
      maximumBufferSize_(maximumBufferSize) {
    if (blockSize == 0 || largeBufferMultiple == 0)
        throw std::invalid_argument("RecyclableMemoryStreamManager: sizes must be positive");
}

std::size_t RecyclableMemoryStreamManager::BufferSizeFor(std::size_t capacity) const {
    if (capacity <= blockSize_) return blockSize_;
    const std::size_t multiples =
        capacity / largeBufferMultiple_ + (capacity % largeBufferMultiple_ != 0 ? 1 : 0);
    if (multiples > std::numeric_limits<std::size_t>::max() / largeBufferMultiple_)
        throw std::length_error("RecyclableMemoryStream: content too large");
    return multiples * largeBufferMultiple_;
}

std::vector<uint8_t> RecyclableMemoryStreamManager::RentBuffer(std::size_t capacity) {
    const std::size_t size = BufferSizeFor(capacity);
    {
        std::lock_guard lock(mutex_);
        if (auto found = kept_.find(size); found != kept_.end() && !found->second.empty()) {
            std::vector<uint8_t> buffer = std::move(found->second.back());
            found->second.pop_back();
            keptBytes_ -= size;
            return buffer;
        }
    }
    return std::vector<uint8_t>(size);
}

void RecyclableMemoryStreamManager::ReturnBuffer(std::vector<uint8_t>&& buffer) {
    const std::size_t size = buffer.size();
    std::vector<uint8_t> dropped = std::move(buffer);
    if (size == 0 || size > maximumBufferSize_) return;
    std::lock_guard lock(mutex_);
    if (keptBytes_ + size > maximumBufferSize_) return;
    kept_[size].push_back(std::move(dropped));
    keptBytes_ += size;
}

std::size_t RecyclableMemoryStreamManager::KeptBytes() const {
    std::lock_guard lock(mutex_);
    return keptBytes_;
}

RecyclableMemoryStreamManager& RecyclableMemoryStreamManagerPool::Manager() {
    static RecyclableMemoryStreamManager manager(131072, 1048576, 134217728);
    return manager;
}
