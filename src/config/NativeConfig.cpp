/*
 * Keeps open tables under two keys, a name and an id, and owns the page cache they share. Init
 * creates the cache and restarts the ids. CreateNativeConfigTable opens and parses a table before
 * registering it, so lookups never see one that failed to open. UnInit disposes the tables, then
 * the cache.
 */
#include "config/NativeConfig.h"

#include <stdexcept>

#include "config/NativeConfigProfiler.h"
#include "core/Log.h"
#include "native/PackageReader.h"

namespace Framework {

namespace {

constexpr std::size_t kExpectedTables = 32;

// Table file names come from the scripts; joined to a folder they must stay
// inside it, whatever the file system would make of them.
void RequireNameInsideFolder(const std::string& fileName) {
    if (Native::PackageReader::IsAcceptableName(fileName)) return;
    throw std::invalid_argument("invalid table file name \"" + fileName +
                                "\": it must be a relative path that stays inside its folder");
}

}  // namespace

NativeConfig::NativeConfig() {
    m_Tables.reserve(kExpectedTables);
    m_TableIDMapping.reserve(kExpectedTables);
}

NativeConfig::~NativeConfig() {
    if (s_Live == this) s_Live = nullptr;
}

void NativeConfig::Init() {
    Common::Log::Debug("[NativeConfig] NativeConfig.Init");
    Singleton::Init();
    LRUCache = std::make_shared<Framework::LRUCache>(kPageCacheCapacity);
    NCTableIDCounter = kFirstIDBase;
    s_Live = this;
}

void NativeConfig::UnInit() {
    Common::Log::Debug("[NativeConfig] NativeConfig.UnInit");
    // Cleared first, so Live() already answers null while the tables are being disposed.
    if (s_Live == this) s_Live = nullptr;
    // Every registered table has its id entry, also one whose name entry
    // was dropped.
    for (const auto& [id, table] : m_TableIDMapping) table->Dispose();
    m_Tables.clear();
    m_TableIDMapping.clear();
    if (LRUCache) {
        LRUCache->Dispose();
        LRUCache.reset();
    }
    // Comes after the tables, because their disposal still reports to the profiler.
    NativeConfigProfiler::Dispose();
    Singleton::UnInit();
}

std::shared_ptr<NCTable> NativeConfig::NativeTableByName(const std::string& name) {
    const auto found = m_Tables.find(name);
    if (found == m_Tables.end()) return nullptr;
    if (found->second->IsDisposed()) {
        m_Tables.erase(found);
        return nullptr;
    }
    return found->second;
}

std::shared_ptr<NCTable> NativeConfig::CreateNativeConfigTable(const std::string& name,
                                                               const std::string& fileName) {
    RequireNameInsideFolder(fileName);
    auto table = std::make_shared<NCTable>();
    // Counts up before use, so the first table after Init gets 10001. A file name refused above
    // uses up no id.
    table->UniqueID = ++NCTableIDCounter;
    try {
        table->OpenFile(fileName);
        if (!table->LoadHeader()) {
            table->Dispose();
            return nullptr;
        }
    } catch (...) {
        table->Dispose();
        throw;
    }
    // Registering a name again replaces its entry here, while the earlier table stays open and
    // reachable by its id until UnInit.
    m_Tables.insert_or_assign(name, table);
    m_TableIDMapping.emplace(table->UniqueID, table);
    return table;
}

// Unlike the lookup by name, this one does not test IsDisposed or drop entries.
std::shared_ptr<NCTable> NativeConfig::NativeTableByID(int32_t id) const {
    const auto found = m_TableIDMapping.find(id);
    return found == m_TableIDMapping.end() ? nullptr : found->second;
}

}  // namespace Framework
