#pragma once
#include <vector>

#include "sdk/bridge/ParamTable.h"

namespace Zendri::SDK {

// Hears the local notifications a search found.
class SearchLocalPushCompletionHandler {
public:
    virtual ~SearchLocalPushCompletionHandler() = default;
    virtual void OnCompleted(const std::vector<ParamTable>& result) = 0;
};

}  // namespace Zendri::SDK
