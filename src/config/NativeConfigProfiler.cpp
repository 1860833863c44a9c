/*
 * Name-based updates find the record in one shared map and pass it, or null, to the header's
 * pointer overloads, which do the counting.
 */
#include "config/NativeConfigProfiler.h"

#include <cstdint>

namespace Framework {

NativeConfigProfiler::TableProfilerInfo* NativeConfigProfiler::Find(const std::string& tableName) {
    const auto it = s_TableProfilerInfos.find(tableName);
    return it == s_TableProfilerInfos.end() ? nullptr : &it->second;
}

void NativeConfigProfiler::OnOpenTable(const std::string& tableName, int32_t headerSize,
                                       int32_t realBytesLength) {
    const auto [it, made] = s_TableProfilerInfos.try_emplace(tableName);
    // A RecordCache may hold null for this name, so a new record must advance the generation;
    // reopening an existing one keeps its address and its counters.
    if (made) ++s_Generation;
    TableProfilerInfo& info = it->second;
    info.Name = tableName;
    info.headerSize = headerSize;
    info.headerBufBytesLength = realBytesLength;
    info.isOpening = true;
}

void NativeConfigProfiler::SampleDiskIO(const std::string& tableName, int32_t size) {
    SampleDiskIO(Find(tableName), size);
}

void NativeConfigProfiler::TableGetCache(const std::string& tableName, int32_t cacheSize) {
    TableGetCache(Find(tableName), cacheSize);
}

void NativeConfigProfiler::TableReturnCache(const std::string& tableName, int32_t cacheSize) {
    TableReturnCache(Find(tableName), cacheSize);
}

void NativeConfigProfiler::OnCloseTable(const std::string& tableName) {
    if (TableProfilerInfo* info = Find(tableName)) info->isOpening = false;
}

void NativeConfigProfiler::Dispose() {
    s_TableProfilerInfos.clear();
    // Without this step a RecordCache would go on returning a pointer into the cleared map.
    ++s_Generation;
}

}  // namespace Framework
