/*
 * Builds folder creation, removal, moves, copies and backups on std::filesystem and AtomicFile.
 * Move tries a plain rename first and falls back to CopyFileAcross, the helper CopyTree also uses,
 * so copied content reaches its name through a StagedFile and its Commit. CopyTree makes its
 * folders with MakeFolders, which calls itself for missing parents. No state is kept between
 * calls: what a call finds on disk decides what it does.
 */
#include "files/update/UpdateFileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "files/update/AtomicFile.h"
#include "files/update/FileOpProbe.h"

namespace fs = std::filesystem;

namespace {

std::string FolderOf(const std::string& path) { return AtomicFile::FolderOf(path); }

[[noreturn]] void Raise(const char* what, const std::string& path, int error) {
    AtomicFile::Raise(what, path, error);
}

// Looks at the name itself and not through a link, so a link whose target is gone still counts as
// existing and RemoveTree removes it.
bool Exists(const fs::path& path) {
    return fs::exists(fs::symlink_status(path));
}

void CopyFileAcross(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) Raise("cannot open", from, errno);
    UpdateFileOps::StagedFile out(to, "copy");
    std::vector<char> chunk(256 * 1024);
    // The last read usually comes up short and ends the loop, yet its bytes count: a file of 300
    // KiB gives 256 KiB, then 44 KiB by gcount.
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto n = static_cast<std::size_t>(in.gcount());
        out.Write(std::span(reinterpret_cast<const uint8_t*>(chunk.data()), n));
    }
    if (in.bad()) Raise("cannot read", from, EIO);
    out.Commit();
}

}  // namespace

void UpdateFileOps::MakeFolders(const std::string& folder) {
    const fs::path path(folder);
    if (path.empty() || fs::is_directory(path)) return;
    // Parents come first: "a/b/c" makes "a", "a/b", then "a/b/c". A root is its own parent, which
    // the second test keeps from recursing forever.
    if (path.has_parent_path() && path.parent_path() != path) MakeFolders(path.parent_path());
    FileOpProbe::Reach("mkdir", folder);
    std::error_code error;
    // A false result without an error means the folder is already there, which is fine.
    if (!fs::create_directory(path, error) && error)
        Raise("cannot make folder", folder, error.value());
}

void UpdateFileOps::RemoveTree(const std::string& path) {
    if (!Exists(path)) return;
    FileOpProbe::Reach("remove", path);
    fs::remove_all(path);
    AtomicFile::FlushFolder(FolderOf(path));
}

void UpdateFileOps::Move(const std::string& from, const std::string& to) {
    FileOpProbe::Reach("rename", to);
    if (::rename(from.c_str(), to.c_str()) == 0) return AtomicFile::FlushFolder(FolderOf(to));
    // Saved at once, because the is_directory call below may change errno.
    const int error = errno;
    if (error != EXDEV || fs::is_directory(from)) Raise("cannot move", from, error);
    CopyFileAcross(from, to);
    // The source goes only after the copy is committed, so a failed copy leaves it where it was.
    FileOpProbe::Reach("remove", from);
    fs::remove(from);
}

std::string UpdateFileOps::BackupFile(const std::string& path, const LogLine& log) {
    const std::string backup = fs::absolute(path).string() + ".backup";
    if (!fs::exists(path)) {
        log("[热更日志]要备份的文件不存在：" + path);
        return backup;
    }
    if (fs::exists(backup)) {
        log("[热更日志]备份文件已存在：" + path);
        throw fs::filesystem_error("cannot move the file onto its backup", path, backup,
                                   std::make_error_code(std::errc::file_exists));
    }
    AtomicFile::Rename(path, backup);
    return backup;
}

void UpdateFileOps::CopyTree(const std::string& from, const std::string& to) {
    MakeFolders(to);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
        // A link could lead anywhere; the copy keeps to what is really below from.
        if (entry.is_symlink()) continue;
        const std::string target = (fs::path(to) / fs::relative(entry.path(), from)).string();
        if (entry.is_directory()) {
            MakeFolders(target);
            continue;
        }
        if (!entry.is_regular_file()) continue;
        CopyFileAcross(entry.path().string(), target);
    }
}
