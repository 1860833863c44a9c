#pragma once
// Small pieces the folder copies and the mirror share: paths made comparable,
// entry kinds asked without throwing, extension exclusion and listings.
#include <filesystem>
#include <string>
#include <vector>

namespace Framework::FolderWalk {

// Absolute and normal, without a trailing separator, so that a root joins and
// compares the same however the caller wrote it.
std::filesystem::path FullPath(const std::filesystem::path& path);

bool IsDirectory(const std::filesystem::path& path);
bool IsFolderEntry(const std::filesystem::directory_entry& entry);
bool IsFileEntry(const std::filesystem::directory_entry& entry);

// The extension with its dot, as the exclusion lists write it: ".bytes" for
// "a.lua.bytes", ".gitignore" for ".gitignore", "" for "a" and for "a.".
std::string Extension(const std::filesystem::path& file);
bool IsExcluded(const std::filesystem::path& file, const std::vector<std::string>& excluded);

using EntryFilter = bool (*)(const std::filesystem::directory_entry& entry);

// The entries the filter keeps, directly below the root or at all depths, in
// enumeration order.
std::vector<std::filesystem::path> ListEntries(const std::filesystem::path& root, bool allDepths,
                                               EntryFilter keep);

// Creates the folder, logging it, unless it is there already.
void CreateDirectoryLogged(const std::filesystem::path& folder);

}  // namespace Framework::FolderWalk
