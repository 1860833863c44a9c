/*
 * Ties a folder made by mkdtemp to the life of an object, whose destructor deletes it recursively.
 */
#include "ScratchFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace Tools {

ScratchFolder::ScratchFolder(const fs::path& pattern) {
    if (pattern.has_parent_path()) fs::create_directories(pattern.parent_path());
    std::string name = pattern.string();
    if (!::mkdtemp(name.data()))
        throw std::runtime_error("cannot make the work folder " + pattern.string() + ": " +
                                 std::strerror(errno));
    path_ = name;
}

ScratchFolder::~ScratchFolder() {
    // The error_code form reports instead of throwing, which would end the program inside a
    // destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace Tools
