#pragma once
// Hands out the cancellation sources of the tasks' asynchronous bodies. Every
// body gets a fresh source; a finished body's source is dropped, not pooled.
// Main thread only.
#include <memory>
#include <queue>
#include <unordered_map>

#include "core/Singleton.h"
#include "engine/CancellationToken.h"

class CSTabAsycSourceMgr : public Singleton<CSTabAsycSourceMgr> {
public:
    using Source = std::shared_ptr<Orvel::CancellationSource>;

    CSTabAsycSourceMgr() = default;

    Source DequeueAsyncSource();
    // Disposes the source.
    void TryEnqueueAsyncSource(Source source);
    // Nothing is recorded per source, so there is nothing to remove.
    void RemoveExecuteSource(const Source& source);
    // Cancels and drops whatever the pool holds.
    void UnInit() override;

    std::queue<Source> asyncSourcePool;
    std::unordered_map<Source, bool> executeSourceDic;
};
