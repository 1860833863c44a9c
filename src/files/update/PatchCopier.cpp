#include "files/update/PatchCopier.h"

#include <filesystem>
#include <stdexcept>

#include "files/update/AtomicFile.h"
#include "files/update/HotfixCatalog.h"
#include "files/update/UpdateException.h"
#include "files/update/UpdateFileOps.h"

namespace fs = std::filesystem;

namespace {

bool Touches(const HotfixFileDesc& entry) {
    return entry.op == "A" || entry.op == "M" || entry.op == "D";
}

void CheckNames(const HotfixCatalog& catalog) {
    for (std::size_t i = 0; i < catalog.files.size(); ++i) {
        const auto& entry = catalog.files[i];
        if (!entry || !Touches(*entry)) continue;
        const std::string where = "hotfix_catalog.json: files[" + std::to_string(i) + "]";
        if (!entry->file) throw std::invalid_argument(where + " has no file name");
        if (!HotfixCatalog::IsSafeFileName(*entry->file))
            throw std::invalid_argument(where + ": file name \"" + *entry->file +
                                        "\" leaves the patch's folder");
    }
}

// A folder in the way of a file is no file of the patch folder either.
void RemoveTarget(const std::string& target) {
    if (fs::is_directory(fs::symlink_status(target))) UpdateFileOps::RemoveTree(target);
}

void MoveIn(const std::string& source, const std::string& target) {
    if (!fs::exists(fs::symlink_status(source))) return;
    RemoveTarget(target);
    UpdateFileOps::MakeFolders(fs::path(target).parent_path().string());
    // The rename replaces the old file in one step: the name never misses
    // both the old content and the new.
    UpdateFileOps::Move(source, target);
}

void DeleteTarget(const std::string& target) {
    if (!fs::exists(fs::symlink_status(target))) return;
    if (fs::is_directory(fs::symlink_status(target)))
        throw std::invalid_argument("cannot delete the file " + target + ": it is a folder");
    AtomicFile::Remove(target);
}

void CopyEntries(const PatchCopier::LogLine& log, const HotfixCatalog& catalog,
                 const std::string& srcRootPath, const std::string& destRootPath) {
    for (const auto& entry : catalog.files) {
        if (!entry) continue;
        if (!Touches(*entry)) {
            log("invalid modifty type " + entry->op.value_or(""));
            continue;
        }
        const std::string target = destRootPath + "/" + *entry->file;
        if (entry->op == "D")
            DeleteTarget(target);
        else
            MoveIn(srcRootPath + "/" + *entry->file, target);
    }
}

}  // namespace

void PatchCopier::Copy(const LogLine& log, const std::string& srcRootPath,
                       const std::string& destRootPath) {
    MapDiskFull([&] {
        log("[热更日志]拷贝合并后的文件");
        const auto catalog = HotfixCatalog::ReadFormFile(HotfixCatalog::PathBeside(srcRootPath));
        if (!catalog)
            throw std::invalid_argument(HotfixCatalog::PathBeside(srcRootPath) + " is empty");
        log("[热更日志] 开始拷贝文件");
        CheckNames(*catalog);
        // The start-up takes a missing applied-patch folder for a patch that
        // never landed, so even a patch that only deletes leaves it behind.
        UpdateFileOps::MakeFolders(destRootPath);
        CopyEntries(log, *catalog, srcRootPath, destRootPath);
    });
}
