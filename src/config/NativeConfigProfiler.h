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

    static const std::unordered_map<std::string, TableProfilerInfo>& Infos() {
        return s_TableProfilerInfos;
    }

private:
    static TableProfilerInfo* Find(const std::string& tableName);

    static inline std::unordered_map<std::string, TableProfilerInfo> s_TableProfilerInfos;
};

}  // namespace Framework
