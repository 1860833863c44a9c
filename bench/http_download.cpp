// A 256 MiB download from a loopback server into a file through
// TabDownloadFile, with the frame loop running as the game's would, against
// `curl -o` of the same address. Reports both times, their ratio (host / curl)
// and how many frames ran during the host's download.
#include <httplib.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/tasks/CSTab.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "files/net/TabHttp.h"
#include "native/LuaEnv.h"

namespace {

// An exact multiple of kChunk, so the served body is one chunk repeated 256 times. HostSeconds
// checks the saved file against the same number.
constexpr size_t kSize = size_t{256} << 20;
constexpr size_t kChunk = size_t{1} << 20;

using Clock = std::chrono::steady_clock;

// Serves kSize bytes while holding only kChunk in memory. The handlers capture this, so the object
// has to stay in place while the server thread runs; chunk_ is filled before that thread starts
// and only read afterwards.
class LoopbackServer {
public:
    LoopbackServer() : chunk_(kChunk) {
        // The cast keeps the low byte, so the values wrap: index 8 gives 255, index 9 gives 286,
        // stored as 30.
        for (size_t i = 0; i < chunk_.size(); ++i) chunk_[i] = static_cast<char>(i * 31 + 7);
        server_.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kSize, "application/octet-stream",
                                     [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // httplib asks again from the new offset until kSize
                                         // bytes are sent, so a short write is fine. At offset 1.5
                                         // MiB, at is 0.5 MiB and n at most 0.5 MiB, which keeps
                                         // the read inside chunk_.
                                         const size_t at = offset % kChunk;
                                         const size_t n = std::min(length, kChunk - at);
                                         return sink.write(chunk_.data() + at, n);
                                     });
        });
        // Binding here, before the thread starts, makes the port known for url_ and lets an early
        // client connect and wait until the thread accepts it.
        const int port = server_.bind_to_any_port("127.0.0.1");
        if (port <= 0) throw std::runtime_error("no port for the loopback server");
        url_ = "http://127.0.0.1:" + std::to_string(port) + "/big";
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LoopbackServer() {
        // Stopping first makes listen_after_bind return; otherwise the join would wait forever.
        server_.stop();
        thread_.join();
    }
    const std::string& url() const { return url_; }

private:
    std::vector<char> chunk_;
    httplib::Server server_;
    std::string url_;
    std::thread thread_;
};

std::string TempFile(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

double CurlSeconds(const std::string& url, const std::string& path) {
    const std::string command = "curl -s -o '" + path + "' '" + url + "'";
    const auto start = Clock::now();
    // pclose waits for the shell to exit, so the measured time includes starting the shell and
    // curl as well as the transfer.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe || ::pclose(pipe) != 0) throw std::runtime_error("curl failed");
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct HostRun {
    double seconds = 0;
    int64_t frames = 0;
};

HostRun HostSeconds(Lua::Env& env, const std::string& url, const std::string& path) {
    auto tab = TabHttp::TabDownloadFile([&env] { return env.NewTable(); }, url, path, nullptr);
    HostRun run;
    const auto start = Clock::now();
    tab->_OnLuaStart(env.NewTable());
    // No sleep between frames: 0.016 is only the step passed to the engine, so the count shows how
    // many frames fitted into the download, not elapsed time.
    while (!tab->isStoped) {
        Orvel::Engine::RunFrame(0.016f);
        ++run.frames;
    }
    // Taken before the checks below, so they add nothing to the result.
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto* table = tab->outputObj.TryGet<Lua::Value>();
    if (!table || !table->As<Lua::Table>().Get<bool>("result"))
        throw std::runtime_error("the download failed");
    if (std::filesystem::file_size(path) != kSize)
        throw std::runtime_error("the download is incomplete");
    return run;
}

void BM_TabDownloadFileVsCurl(benchmark::State& state) {
    Orvel::Debug::SetOutputEnabled(false);
    Orvel::Engine::Reset();
    LoopbackServer server;
    Lua::Env env;
    const std::string hostFile = TempFile("bench_http_download.host");
    const std::string curlFile = TempFile("bench_http_download.curl");
    double host = 0, curl = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        curl += CurlSeconds(server.url(), curlFile);
        const HostRun run = HostSeconds(env, server.url(), hostFile);
        host += run.seconds;
        frames += run.frames;
        // Manual time carries the host's part alone; curl's share of the iteration reaches the
        // report only through the counters.
        state.SetIterationTime(run.seconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["curl_s"] = curl / n;
    state.counters["host_s"] = host / n;
    // A ratio of the summed times, so longer rounds weigh more than in a mean of per-round ratios.
    state.counters["host_over_curl"] = host / curl;
    state.counters["frames"] = static_cast<double>(frames) / n;
    state.SetBytesProcessed(static_cast<int64_t>(kSize) * state.iterations());
    std::filesystem::remove(hostFile);
    std::filesystem::remove(curlFile);
    env.Dispose();
    Orvel::Engine::Reset();
}
BENCHMARK(BM_TabDownloadFileVsCurl)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
