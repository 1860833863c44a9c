#pragma once
// `hosttool catalog DIR`: catalogues a folder into its own "files.dbx" and
// "files.csv".
#include <filesystem>

namespace Tools {

struct CatalogReport {
    size_t files = 0;
};

// Runs the catalogue generator over the folder (driving engine frames until
// it completes), then writes "files.dbx" and "files.csv" into it, replacing
// earlier ones. Throws std::exception with a readable message on any failure;
// nothing is written then.
CatalogReport WriteCatalog(const std::filesystem::path& folder);

}  // namespace Tools
