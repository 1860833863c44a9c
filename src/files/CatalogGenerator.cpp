#include "files/CatalogGenerator.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "files/FileUtils.h"
#include "files/FilesMD5Generater.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kDigestWorkers = 10;

// The extension as the catalogue's tools see it: from the last dot of the
// file name on, so ".meta" on its own is a ".meta" file.
std::string_view Extension(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : fileName.substr(dot);
}

// Editor side files and the catalogue itself are not data files.
bool IsCatalogued(const fs::path& file) {
    const std::string name = file.filename().string();
    return Extension(name) != ".meta" && name != "files.dbx" && name != "files.csv";
}

// Lists the catalogued files below root in the platform's order, adding each
// to the catalogue and queueing it for its digest as it is found.
void ListFiles(const fs::directory_entry& root, FileDatabase& database,
               FilesMD5Generater& digests) {
    // The walk's paths all begin with the root as given, so the relative
    // name is what follows it.
    const std::string rootPath = root.path().string();
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(root)) {
        if (!file.is_regular_file() || !IsCatalogued(file.path())) continue;
        std::string path = file.path().string();
        database.AddStreamingAssetFile(Framework::FileUtils::RelativePath(rootPath, path));
        digests.AddFile(std::move(path));
    }
}

}  // namespace

Orvel::Task<std::shared_ptr<FileDatabase>> FileDatabaseGenerater::Generate(std::string rootPath) {
    if (rootPath.empty()) throw std::invalid_argument("no folder given to catalogue");
    auto database = std::make_shared<FileDatabase>();
    FilesMD5Generater digests(kDigestWorkers);
    const fs::directory_entry root(fs::absolute(rootPath));
    const std::string rootFullPath = root.path().string();

    // The workers digest while the folder is still being listed. The run is
    // awaited whatever the listing does, so no worker outlives the generater.
    digests.BeginAdding();
    auto run = digests.RunByTask();
    std::exception_ptr listingError;
    try {
        ListFiles(root, *database, digests);
    } catch (...) {
        listingError = std::current_exception();
    }
    digests.EndAdding();
    std::exception_ptr digestError;
    try {
        co_await run;
    } catch (...) {
        digestError = std::current_exception();
    }
    // A failed listing is the task's error, as when it came before the digests.
    if (listingError) std::rethrow_exception(listingError);
    if (digestError) std::rethrow_exception(digestError);

    for (const auto& [path, digest] : digests.FileMD5s())
        database->SetFileMD5Size(Framework::FileUtils::RelativePath(rootFullPath, path),
                                 digest.first, digest.second);
    co_return database;
}
