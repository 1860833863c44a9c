#pragma once

#include <chrono>
#include <vector>

// The engine's transfers in flight, over one curl multi handle of the world:
// connections are reused between requests, and nothing here blocks. Internal
// to src/engine (WebRequest registers itself; Engine::RunFrame pumps).
namespace Orvel {

class WebRequest;

class WebRequestManager {
public:
    WebRequestManager() = default;
    // Requests still running are aborted: their world is gone.
    ~WebRequestManager();
    WebRequestManager(const WebRequestManager&) = delete;
    WebRequestManager& operator=(const WebRequestManager&) = delete;

    // Moves every transfer on as far as the network allows without waiting,
    // and settles those that ended. Once per frame. A fast source could keep
    // curl reading for as long as it sends, so the pump takes bodies for a
    // little while only and pauses the transfers until the next frame.
    void Pump();

    void Add(WebRequest* request);
    void Remove(WebRequest* request);
    // The time for taking bodies in this pump is up.
    bool OutOfTime() const { return std::chrono::steady_clock::now() >= deadline_; }

private:
    void ResumePaused();

    void* multi_ = nullptr;
    std::vector<WebRequest*> running_;
    std::chrono::steady_clock::time_point deadline_{};
};

}  // namespace Orvel
