#pragma once
// `hosttool table SRC OUT`: writes a configuration-table file from a JSON
// description (the format is told in TableDescription.h).
#include <cstddef>
#include <filesystem>

namespace Tools {

struct TableReport {
    size_t rows = 0;
    size_t fields = 0;
    size_t bytes = 0;
};

// Reads the description, writes the table to `out` (making its folder).
// Throws std::exception with a readable message on any failure; `out` is then
// left as it was.
TableReport WriteTableFile(const std::filesystem::path& source, const std::filesystem::path& out);

}  // namespace Tools
