/*
 * Gives the folder operations their common view of the file system: normalized roots, entry checks
 * that answer false on an error, and listings filtered by such a check.
 */
#include "files/FolderWalk.h"

#include <algorithm>
#include <system_error>

#include "core/Log.h"

namespace fs = std::filesystem;

namespace Framework::FolderWalk {

fs::path FullPath(const fs::path& path) {
    fs::path full = fs::absolute(path).lexically_normal();
    // "/a/b/" normalizes with its separator and so has no file name; its parent path is "/a/b".
    // The root "/" has no relative part and stays as it is.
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

std::string Extension(const fs::path& file) {
    const std::string name = file.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return {};
    return name.substr(dot);
}

bool IsExcluded(const fs::path& file, const std::vector<std::string>& excluded) {
    if (excluded.empty()) return false;
    // An exact, case-sensitive match on the last extension: ".lua" does not exclude "a.lua.bytes".
    return std::find(excluded.begin(), excluded.end(), Extension(file)) != excluded.end();
}

std::vector<fs::path> ListEntries(const fs::path& root, bool allDepths, EntryFilter keep) {
    std::vector<fs::path> found;
    auto add = [&](const fs::directory_entry& entry) {
        if (keep(entry)) found.push_back(entry.path());
    };
    // The root itself is not among the entries. Unlike the entry checks, these iterators throw
    // when the root cannot be opened.
    if (allDepths)
        for (const auto& entry : fs::recursive_directory_iterator(root)) add(entry);
    else
        for (const auto& entry : fs::directory_iterator(root)) add(entry);
    return found;
}

void CreateDirectoryLogged(const fs::path& folder) {
    if (IsDirectory(folder)) return;
    Common::Log::Debug("Create Directory " + folder.string());
    fs::create_directories(folder);
}

}  // namespace Framework::FolderWalk
