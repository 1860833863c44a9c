#pragma once
// A real HTTP server on 127.0.0.1, on a port the system picks, serving from a
// thread of its own while the test drives the engine's frames.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/Engine.h"

class HttpTestServer {
public:
    HttpTestServer() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("the test server found no port");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() before the listen loop runs is lost and the loop would then
        // never end, so wait until the server is up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HttpTestServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        server_.stop();
        thread_.join();
    }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    httplib::Server& server() { return server_; }
    int port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // For handlers that answer late: waits, but no longer than the server lives.
    void Sleep(std::chrono::milliseconds duration) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, duration, [this] { return stopping_; });
    }
    // For handlers that answer when the test says so (or after a minute).
    void WaitForGate() {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::minutes(1), [this] { return stopping_ || gateOpen_; });
    }
    void OpenGate() {
        {
            std::lock_guard lock(mutex_);
            gateOpen_ = true;
        }
        wake_.notify_all();
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool gateOpen_ = false;
};

// Runs frames until `done` holds, one frame a millisecond so that the network
// has time to answer; false when the cap is reached first, so that a request
// that never ends fails the test instead of hanging it.
inline bool RunFramesUntil(const std::function<bool()>& done, int cap = 30000) {
    for (int frame = 0; frame < cap; ++frame) {
        if (done()) return true;
        Orvel::Engine::RunFrame(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// A body whose bytes change from place to place, so that a part shifted,
// repeated or lost shows in a comparison.
inline std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}
