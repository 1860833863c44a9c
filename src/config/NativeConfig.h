#pragma once
// The registry of open configuration tables: every table the scripts asked
// for, by the name they registered it under and by its handle id, and the
// one page cache that all of them share. It is made at the scripts' first
// table request and torn down by the singleton purge at restart and
// teardown; tables are never closed one by one. Main thread only.
//
//     auto registry = Singleton<Framework::NativeConfig>::Instance();
//     auto table = registry->NativeTableByName("hero");
//     if (!table) table = registry->CreateNativeConfigTable("hero", "Config/hero.bytes");
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "config/LRUCache.h"
#include "config/NCTable.h"
#include "core/Singleton.h"

namespace Framework {

class NativeConfig : public Singleton<NativeConfig> {
public:
    // At most this many page buffers live at once, over all tables.
    static constexpr int32_t kPageCacheCapacity = 64;
    // Ids start above this one, again after every restart.
    static constexpr int32_t kFirstIDBase = 10000;

    NativeConfig();
    ~NativeConfig() override;

    void Init() override;
    // Disposes every table before the cache: a table's pages give their
    // buffers back to this cache.
    void UnInit() override;

    // The table registered under the name; null when none. A table found
    // disposed is forgotten.
    std::shared_ptr<NCTable> NativeTableByName(const std::string& name);
    // Opens fileName and registers it under name and a new id. An id is used
    // up even when the open fails. Null when the header parse reports
    // failure; errors of the open pass on (the half-opened table disposed).
    // A file name that would leave its folder (absolute, "..") is refused
    // with std::invalid_argument.
    std::shared_ptr<NCTable> CreateNativeConfigTable(const std::string& name,
                                                     const std::string& fileName);
    // The table registered under the id; null when none.
    std::shared_ptr<NCTable> NativeTableByID(int32_t id) const;
    // The same without a share, for the scripts' calls: the registry keeps
    // its tables until it is purged, which no script call outlives.
    NCTable* TableByID(int32_t id) const {
        const auto found = m_TableIDMapping.find(id);
        return found == m_TableIDMapping.end() ? nullptr : found->second.get();
    }

    // The registry between its Init and UnInit, without asking the singleton
    // (and without a share); null outside them.
    static NativeConfig* Live() { return s_Live; }

    // The last id handed out.
    int32_t NCTableIDCounter = 0;
    // The page cache of all tables; present between Init and UnInit.
    std::shared_ptr<Framework::LRUCache> LRUCache;

private:
    static inline NativeConfig* s_Live = nullptr;

    std::unordered_map<std::string, std::shared_ptr<NCTable>> m_Tables;
    std::unordered_map<int32_t, std::shared_ptr<NCTable>> m_TableIDMapping;
};

}  // namespace Framework
