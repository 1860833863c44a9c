#pragma once
// Lets go of a web request when the scope that runs it ends, whichever way it
// ends (a callback that fails, a task stopped mid-transfer): a transfer still
// running stops with it. The guard reads the request when the scope ends, so
// it may stand before the request is made; with none made it does nothing.
#include <memory>

#include "engine/WebRequest.h"

struct DisposeAtEnd {
    const std::shared_ptr<Orvel::WebRequest>& request;

    ~DisposeAtEnd() {
        if (request) request->Dispose();
    }
};
