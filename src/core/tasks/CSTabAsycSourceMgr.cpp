#include "core/tasks/CSTabAsycSourceMgr.h"

#include <utility>

CSTabAsycSourceMgr::Source CSTabAsycSourceMgr::DequeueAsyncSource() {
    return std::make_shared<Orvel::CancellationSource>();
}

void CSTabAsycSourceMgr::TryEnqueueAsyncSource(Source source) {
    // A source holds nothing but its reactions, which go with the last share:
    // dropping it is its disposal.
    source.reset();
}

void CSTabAsycSourceMgr::RemoveExecuteSource(const Source&) {}

void CSTabAsycSourceMgr::UnInit() {
    executeSourceDic.clear();
    while (!asyncSourcePool.empty()) {
        Source source = std::move(asyncSourcePool.front());
        asyncSourcePool.pop();
        if (source) source->Cancel();
    }
}
