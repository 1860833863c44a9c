#pragma once
// The file changes of the patch road. Each passes FileOpProbe::Reach right
// before it acts, and none leaves a name half written: new content goes to a
// temporary file beside its name and is renamed over it once complete and
// flushed. Failures raise std::filesystem::filesystem_error with the
// system's error code (a full disk included).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "files/update/AtomicFile.h"

class UpdateFileOps {
public:
    UpdateFileOps() = delete;

    // Makes the folder and its missing parents, one probe per folder made.
    static void MakeFolders(const std::string& folder);
    // Removes a file or a whole folder; nothing when there is none.
    static void RemoveTree(const std::string& path);
    // Renames a file or a folder over to (a file there is replaced) and
    // flushes the folder of to. Across file systems a file is copied to a
    // temporary name beside to, renamed, and the source removed.
    static void Move(const std::string& from, const std::string& to);
    // Copies every file below from into to, making folders as it goes; links
    // are left out.
    static void CopyTree(const std::string& from, const std::string& to);

    using LogLine = std::function<void(const std::string&)>;
    // Moves the file at path aside to path + ".backup" and answers that name
    // (also when there was nothing to move, which is logged). A backup
    // already there is not overwritten: that is logged and the move raises
    // filesystem_error.
    static std::string BackupFile(const std::string& path, const LogLine& log);

    // A new file's content on its way to its name (see AtomicFile::Staged).
    using StagedFile = AtomicFile::Staged;
};
