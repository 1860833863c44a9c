#pragma once
// Per-table statistics kept for inspection (a debugger, a test): disk reads,
// header size and the page-cache share of each table, by the table's own name
// from its header. Nothing in the host acts on them. Main thread only.
#include <cstdint>
#include <string>
#include <unordered_map>

namespace Framework {

class NativeConfigProfiler {
public:
    struct TableProfilerInfo {
        std::string Name;
        int32_t DiskIOTimes = 0;
        int32_t DiskIOTotalBytes = 0;
        int32_t headerSize = 0;
        int32_t headerBufBytesLength = 0;
        bool isOpening = false;
        int32_t CacheCount = 0;
        int32_t CacheTotalBytes = 0;
    };

    // A table's way to its record for the updates of every lookup and page
    // load: the name is looked up again only after a record was made or all
    // were forgotten, not on every update.
    class RecordCache {
    public:
        // The record of that name; null when there is none.
        TableProfilerInfo* Get(const std::string& tableName) {
            if (m_Generation != s_Generation) {
                m_Info = Find(tableName);
                m_Generation = s_Generation;
            }
            return m_Info;
        }

    private:
        uint64_t m_Generation = 0;
        TableProfilerInfo* m_Info = nullptr;
    };

    NativeConfigProfiler() = delete;

    // Creates the record when absent. The others do nothing for a table
    // without a record.
    static void OnOpenTable(const std::string& tableName, int32_t headerSize,
                            int32_t realBytesLength);
    static void SampleDiskIO(const std::string& tableName, int32_t size);
    static void TableGetCache(const std::string& tableName, int32_t cacheSize);
    static void TableReturnCache(const std::string& tableName, int32_t cacheSize);
    static void OnCloseTable(const std::string& tableName);
    // Forgets every record.
    static void Dispose();

    // The same updates on a record already found (a RecordCache's); nothing
    // for none.
    static void SampleDiskIO(TableProfilerInfo* info, int32_t size) {
        if (!info) return;
        Add(info->DiskIOTimes, 1);
        Add(info->DiskIOTotalBytes, size);
    }
    static void TableGetCache(TableProfilerInfo* info, int32_t cacheSize) {
        if (!info) return;
        Add(info->CacheCount, 1);
        Add(info->CacheTotalBytes, cacheSize);
    }
    static void TableReturnCache(TableProfilerInfo* info, int32_t cacheSize) {
        if (!info) return;
        Add(info->CacheCount, -1);
        Add(info->CacheTotalBytes, -int64_t{cacheSize});
    }

    static const std::unordered_map<std::string, TableProfilerInfo>& Infos() {
        return s_TableProfilerInfos;
    }

private:
    static TableProfilerInfo* Find(const std::string& tableName);
    // The counters are 32-bit; a long session may pass their range, which
    // must wrap rather than overflow.
    static void Add(int32_t& counter, int64_t delta) {
        counter = static_cast<int32_t>(static_cast<uint32_t>(counter) +
                                       static_cast<uint32_t>(static_cast<uint64_t>(delta)));
    }

    static inline std::unordered_map<std::string, TableProfilerInfo> s_TableProfilerInfos;
    // Changes whenever a record is made or all are forgotten; records never
    // move otherwise (the map's nodes stay where they are).
    static inline uint64_t s_Generation = 1;
};

}  // namespace Framework
