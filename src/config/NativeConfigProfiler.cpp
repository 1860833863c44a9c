#include "config/NativeConfigProfiler.h"

#include <cstdint>

namespace Framework {

namespace {

// The counters are 32-bit; a long session may pass their range, which must
// wrap rather than overflow.
void Add(int32_t& counter, int64_t delta) {
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) +
                                   static_cast<uint32_t>(static_cast<uint64_t>(delta)));
}

}  // namespace

NativeConfigProfiler::TableProfilerInfo* NativeConfigProfiler::Find(const std::string& tableName) {
    const auto it = s_TableProfilerInfos.find(tableName);
    return it == s_TableProfilerInfos.end() ? nullptr : &it->second;
}

void NativeConfigProfiler::OnOpenTable(const std::string& tableName, int32_t headerSize,
                                       int32_t realBytesLength) {
    TableProfilerInfo& info = s_TableProfilerInfos[tableName];
    info.Name = tableName;
    info.headerSize = headerSize;
    info.headerBufBytesLength = realBytesLength;
    info.isOpening = true;
}

void NativeConfigProfiler::SampleDiskIO(const std::string& tableName, int32_t size) {
    if (TableProfilerInfo* info = Find(tableName)) {
        Add(info->DiskIOTimes, 1);
        Add(info->DiskIOTotalBytes, size);
    }
}

void NativeConfigProfiler::TableGetCache(const std::string& tableName, int32_t cacheSize) {
    if (TableProfilerInfo* info = Find(tableName)) {
        Add(info->CacheCount, 1);
        Add(info->CacheTotalBytes, cacheSize);
    }
}

void NativeConfigProfiler::TableReturnCache(const std::string& tableName, int32_t cacheSize) {
    if (TableProfilerInfo* info = Find(tableName)) {
        Add(info->CacheCount, -1);
        Add(info->CacheTotalBytes, -int64_t{cacheSize});
    }
}

void NativeConfigProfiler::OnCloseTable(const std::string& tableName) {
    if (TableProfilerInfo* info = Find(tableName)) info->isOpening = false;
}

void NativeConfigProfiler::Dispose() {
    s_TableProfilerInfos.clear();
}

}  // namespace Framework
