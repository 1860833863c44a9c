// FileUtils: folder copies, merges and walks, and single-file copies.
#include "files/FileUtils.h"

#include <fstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/Log.h"
#include "core/SharedBytePool.h"
#include "files/FolderWalk.h"
#include "files/ReadOnlyFile.h"

namespace fs = std::filesystem;
using Log = Common::Log;

namespace Framework {

namespace {

using namespace FolderWalk;

// '*' matches any run of characters, '?' any one; "*.*" matches every name.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
    // Handled apart because the matcher below would demand a dot, and a name such as "README" has
    // to match too.
    if (pattern == "*.*") return true;
    // starP is the position of the last '*' seen, and starN is where in the name the run it covers
    // currently ends.
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n, ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star first matches nothing; the next branch lengthens its run only when what
            // follows fails.
            starP = p++, starN = n;
        } else if (starP != std::string_view::npos) {
            // Goes back to just after the star and gives it one more character. For "*.lua" and
            // "a.b.lua" the first dot matches, 'b' fails against 'l', and the star grows until it
            // covers "a.b". Retrying the last star alone is enough, as a later star can absorb
            // whatever an earlier one could.
            p = starP + 1, n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Stars left over match nothing; any other pattern character left means the name was too
    // short.
    return p == pattern.size();
}

void CopyFileContents(const std::string& srcFile, const std::string& destFile) {
    // Opened before the destination is touched, so the folder and file are created only after this
    // step succeeds.
    ReadOnlyFile source(srcFile);
    const fs::path dest(destFile);
    // A bare file name has no parent, and an empty path is not a folder that can be created.
    if (dest.has_parent_path()) fs::create_directories(dest.parent_path());
    // With an error code, a destination that does not exist yet makes the comparison false instead
    // of throwing, and the copy goes on.
    std::error_code error;
    // Truncating the destination would destroy the source.
    if (fs::equivalent(srcFile, dest, error))
        throw std::invalid_argument("CopyFileAsync: " + srcFile + " and " + destFile +
                                    " are the same file");
    std::ofstream out(dest, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("failed to create file " + destFile);

    SharedBytePool::Buffer chunk = SharedBytePool::Shared().Rent(std::size_t{1} << 20);
    // Returns the rented buffer on every way out, including the throws below. It is declared after
    // chunk, so its destructor runs while chunk still exists.
    struct GiveBack {
        SharedBytePool::Buffer& chunk;
        ~GiveBack() { SharedBytePool::Shared().Return(std::move(chunk)); }
    } giveBack{chunk};
    // A count of zero ends the loop. The last piece is usually shorter than the buffer, so only
    // the bytes just read are written.
    while (const std::size_t got = source.Read(chunk)) {
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(got));
        if (!out) throw std::runtime_error("failed to write file " + destFile);
    }
    // Closed explicitly because buffered bytes may fail only when flushed, and the stream's
    // destructor would not report that.
    out.close();
    if (!out) throw std::runtime_error("failed to write file " + destFile);
}

// An enum with a fixed underlying type can hold any int32_t, so a number from outside may be
// neither option. CopyDirectory checks it before creating anything.
void CheckSearchOption(FileUtils::SearchOption option) {
    if (option == FileUtils::SearchOption::TopDirectoryOnly ||
        option == FileUtils::SearchOption::AllDirectories)
        return;
    throw std::invalid_argument("searchOption must be 0 (top folder only) or 1 (all depths), not " +
                                std::to_string(static_cast<int32_t>(option)));
}

}  // namespace

void FileUtils::CopyDirectory(const std::string& srcDirPath, const std::string& destDirPath,
                              const std::vector<std::string>& excludeFileExts,
                              SearchOption searchOption) {
    CheckSearchOption(searchOption);
    // Full paths keep the root a text prefix of the listed entries, which RelativePath relies on.
    // From "/a/src" to "/b", the file "/a/src/ui/x.lua" goes to "/b/ui/x.lua".
    const fs::path srcRoot = FullPath(srcDirPath);
    const fs::path destRoot = FullPath(destDirPath);
    const std::string rootText = srcRoot.string();
    const bool allDepths = searchOption == SearchOption::AllDirectories;
    CreateDirectoryLogged(destRoot);

    // Folders come first because copy_file does not create them. Empty folders are therefore
    // copied too, and with the top-folder option the direct subfolders are created but left
    // unfilled.
    for (const fs::path& folder : ListEntries(srcRoot, allDepths, IsFolderEntry)) {
        const fs::path target = destRoot / RelativePath(rootText, folder.string());
        fs::create_directories(target);
        Log::Debug("Create Directory " + target.string());
    }
    for (const fs::path& file : ListEntries(srcRoot, allDepths, IsFileEntry)) {
        // The exclusion applies to files alone; a folder holding only excluded files still appears
        // in the destination.
        if (IsExcluded(file, excludeFileExts)) continue;
        const fs::path target = destRoot / RelativePath(rootText, file.string());
        fs::copy_file(file, target, fs::copy_options::overwrite_existing);
        Log::Debug("Copy File " + file.string() + " => " + target.string());
    }
}

Orvel::Task<void> FileUtils::CopyDirectoryAsync(std::string srcDirPath, std::string destDirPath,
                                                std::vector<std::string> excludeFileExts,
                                                SearchOption searchOption) {
    // The worker's lambda owns the strings and the list, so it does not depend on the caller's
    // arguments. CopyDirectory runs there unchanged, including its option check.
    auto copy = Orvel::RunOnWorker([src = std::move(srcDirPath), dest = std::move(destDirPath),
                                    excluded = std::move(excludeFileExts), searchOption] {
        CopyDirectory(src, dest, excluded, searchOption);
    });
    co_await copy;
}

Orvel::Task<void> FileUtils::DeleteDirectoryAsync(std::string dirPath) {
    // remove_all does not treat a missing path as an error, but throws when something cannot be
    // deleted.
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
    // Subfolders are gathered and visited after the loop, so this level's directory iterator is
    // closed before the recursion opens another.
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(srcFolder)) {
        if (IsFileEntry(entry))
            fs::copy_file(entry.path(), dest / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        else if (IsFolderEntry(entry))
            folders.push_back(entry.path());
    }
    // Each nested call creates its own destination folder, so empty subfolders are merged as well.
    for (const fs::path& folder : folders)
        MergeFolder(folder.string(), (dest / folder.filename()).string());
}

void FileUtils::CopyDirectorySync(const std::string& sourceDir, const std::string& destinationDir,
                                  bool recursive) {
    if (!IsDirectory(sourceDir))
        throw DirectoryNotFoundException("Source directory not found: " +
                                         FullPath(sourceDir).string());
    // Listed before the destination is created, so a new destination directly inside the source is
    // not taken for one of its subfolders and copied into itself.
    const std::vector<fs::path> folders = ListEntries(sourceDir, false, IsFolderEntry);
    const fs::path dest(destinationDir);
    fs::create_directories(dest);
    // copy_file without options throws if the target exists. Files copied before that point stay
    // in place.
    for (const fs::path& file : ListEntries(sourceDir, false, IsFileEntry))
        fs::copy_file(file, dest / file.filename());  // an existing target is an error
    // Without recursion the subfolders are not even created, unlike CopyDirectory with its
    // top-folder option.
    if (!recursive) return;
    for (const fs::path& folder : folders)
        CopyDirectorySync(folder.string(), (dest / folder.filename()).string(), true);
}

void FileUtils::ForeachFileInDir(const std::string& root, const FileOperation& op,
                                 const std::string& partern) {
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    // Covers the listing alone, so an exception thrown by op reaches the caller. If listing fails
    // part way, the entries gathered so far in this folder are dropped.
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
    // op runs after the listing is finished, so it may delete or add files without disturbing the
    // iterator. An empty op is skipped here, but the subfolders are still walked.
    if (op)
        for (const fs::path& file : files) op(file);
    // A root pattern of "*.lua" skips "a.txt" in the root but still passes "sub/b.txt" to op. An
    // unreadable subfolder ends only its own branch, since each call catches its own listing
    // error.
    for (const fs::path& folder : folders) ForeachFileInDir(folder.string(), op, "*.*");
}

// The empty body gives the script binding of the same name something to call.
void FileUtils::SelectFileInExplorer(const std::string& /*path*/) {}

}  // namespace Framework
