#include "CatalogCommand.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/Engine.h"
#include "files/CatalogGenerator.h"

namespace Tools {

CatalogReport WriteCatalog(const std::filesystem::path& folder) {
    if (!std::filesystem::is_directory(folder))
        throw std::runtime_error("not a folder: " + folder.string());
    const auto task = FileDatabaseGenerater().Generate(folder.string());
    // The digests finish on worker threads and report back through the
    // frame's main-thread posts.
    while (!task.IsCompleted()) {
        Orvel::Engine::RunFrame(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto database = task.GetResult();
    database->SaveToFile((folder / "files.dbx").string());
    database->SaveToCSV((folder / "files.csv").string());
    return {database->FileDescriptions().size()};
}

}  // namespace Tools
