#include "CatalogCommand.h"

#include <exception>
#include <stdexcept>

#include "engine/Engine.h"
#include "engine/WorkerPool.h"
#include "files/CatalogGenerator.h"

namespace Tools {

CatalogReport WriteCatalog(const std::filesystem::path& folder) {
    if (!std::filesystem::is_directory(folder))
        throw std::runtime_error("not a folder: " + folder.string());
    const auto task = FileDatabaseGenerater().Generate(folder.string());
    // The digests finish on worker threads and report back through the
    // frame's main-thread posts, so a frame is run each time the pool has
    // finished what it holds.
    while (!task.IsCompleted()) {
        Orvel::WorkerPool::WaitIdle();
        Orvel::Engine::RunFrame(0.0f);
    }
    const auto database = task.GetResult();
    // The two files are written at the same time: the catalogue is only read
    // now, which any number of threads may do.
    std::exception_ptr binaryError;
    Orvel::WorkerPool::Run([&] {
        try {
            database->SaveToFile((folder / "files.dbx").string());
        } catch (...) {
            binaryError = std::current_exception();
        }
    });
    std::exception_ptr listingError;
    try {
        database->SaveToCSV((folder / "files.csv").string());
    } catch (...) {
        listingError = std::current_exception();
    }
    Orvel::WorkerPool::WaitIdle();
    if (binaryError) std::rethrow_exception(binaryError);
    if (listingError) std::rethrow_exception(listingError);
    return {database->FileDescriptions().size()};
}

}  // namespace Tools
