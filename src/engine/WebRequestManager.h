#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

// The engine's transfers in flight, over one curl multi handle of the world:
// connections are reused between requests, and nothing here blocks.
// WebRequest registers itself and Engine::RunFrame pumps; outside src/engine
// only the settings are of use.
namespace Orvel {

class WebRequest;

class WebRequestManager {
public:
    WebRequestManager() = default;
    // Requests still running are aborted: their world is gone.
    ~WebRequestManager();
    WebRequestManager(const WebRequestManager&) = delete;
    WebRequestManager& operator=(const WebRequestManager&) = delete;

    // The running engine's manager; a fresh engine (Engine::Reset) has a
    // fresh one with the default settings.
    static WebRequestManager& Current();

    // The most body bytes one request keeps in memory: an answer that grows
    // past it, or announces more, ends its request with DataProcessingError
    // and frees what it held, so a broken or hostile server cannot exhaust
    // memory. Answers written into a file are not bounded. A request takes
    // the value in force when it is sent.
    static constexpr uint64_t kDefaultMaxBodyInMemory = uint64_t{256} << 20;
    void SetMaxBodyInMemory(uint64_t bytes) { maxBodyInMemory_ = bytes; }
    uint64_t maxBodyInMemory() const { return maxBodyInMemory_; }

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
    uint64_t maxBodyInMemory_ = kDefaultMaxBodyInMemory;
};

}  // namespace Orvel
