#pragma once
// A folder of a tool's own for work in progress: made new, removed with
// whatever is left in it when the tool is done, whether it succeeded or not.
#include <filesystem>

namespace Tools {

class ScratchFolder {
public:
    // `pattern` is the folder's path ending in "XXXXXX", which becomes a
    // unique name; its parent is made when missing. Throws std::runtime_error.
    explicit ScratchFolder(const std::filesystem::path& pattern);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

}  // namespace Tools
