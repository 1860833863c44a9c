#pragma once
// Replacing a small state file so that a crash or a power loss at any moment
// leaves either the old content or the new one, never an empty or a partial
// file: the content goes to a new file beside it, is flushed to the disk,
// renamed over the old name, and the folder is flushed so the rename lasts.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class AtomicFile {
public:
    AtomicFile() = delete;

    // Makes the folder of path when missing. Failures raise
    // std::filesystem::filesystem_error with the system's error code; the
    // file at path is then untouched and no temporary file is left.
    static void Write(const std::string& path, std::string_view content);

    // Renames from over to and flushes the folder of to (both in one folder
    // in every use here). Raises filesystem_error.
    static void Rename(const std::string& from, const std::string& to);
    // Removes the file when it exists and flushes its folder.
    static void Remove(const std::string& path);

    // Makes a finished rename or removal in the folder last across a power loss.
    static void FlushFolder(const std::string& folder);

    // The folder of path ("." for a bare name).
    static std::string FolderOf(const std::string& path);
    // Raises filesystem_error with the system's error code.
    [[noreturn]] static void Raise(const char* what, const std::string& path, int error);

    // A new file's content on its way to its name: written to a temporary
    // file beside target, which Commit flushes and renames over target, then
    // flushes the folder. Without Commit the temporary file is removed again.
    // The probe's kind is reached when the file is started ("write",
    // "unpack"), and "rename" right before the rename.
    class Staged {
    public:
        Staged(const std::string& target, std::string_view kind);
        ~Staged();
        Staged(const Staged&) = delete;
        Staged& operator=(const Staged&) = delete;

        void Write(std::span<const uint8_t> bytes);
        void Commit();

    private:
        std::string target_;
        std::string path_;
        int fd_ = -1;
        bool committed_ = false;
    };
};
