/*
 * Builds two kinds of task, each driving one web request from a coroutine body and ending in one
 * result table. A factory copies its arguments into a shared state object and hands that to two
 * closures: s1_async starts the body, and s1_final aborts a request that is still open. The body
 * makes the request, waits for it, fills the table from the outcome or from a caught exception,
 * and only then marks the state done and outputs the table. The state is the sole link between
 * body and final action, so the order in which its fields are set matters.
 */
#include "files/net/TabHttp.h"

#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/tasks/CSTab.h"
#include "engine/CancellationToken.h"
#include "engine/Debug.h"
#include "engine/Task.h"
#include "engine/WebRequest.h"
#include "files/net/DisposeAtEnd.h"
#include "native/LuaError.h"

namespace {

using Orvel::WebFileMode;
using Orvel::WebRequest;
using Orvel::WebRequestResult;

// Shared by a task's body and its final action.
struct DownloadState {
    std::shared_ptr<WebRequest> webRequest;
    std::string url;
    uint64_t startOffset = 0;
    std::string savePath;
    int32_t timeout = 0;
    TabHttp::ProgressCallback onProgress;
    int32_t progressInterval = 500;
    // Set just before the table goes out; until then the final action takes the request to be
    // running and aborts it.
    bool isDone = false;
};

struct SizeState {
    std::shared_ptr<WebRequest> webRequest;
    std::string url;
    bool isDone = false;
};

int32_t Code(const WebRequest& request) {
    return static_cast<int32_t>(request.result());
}

// A script error shows its message; its traceback is the host's business.
std::string ErrorText(const std::exception& error) {
    if (const auto* script = dynamic_cast<const Lua::Error*>(&error)) return script->message();
    return error.what();
}

// Converts to the seconds Delay takes, so 500 becomes 0.5. The refusal is thrown inside the body's
// try block and therefore ends up as the task's "exception" text.
Orvel::detail::EngineWait WaitMilliseconds(int32_t milliseconds) {
    if (milliseconds < 0)
        throw std::invalid_argument("A wait cannot be negative: " + std::to_string(milliseconds) +
                                    " ms");
    return Orvel::Delay(static_cast<float>(milliseconds) / 1000.0f);
}

// Accepts digits only: an empty text, a sign, a space or a list such as "5, 5" is refused.
uint64_t ParseContentLength(const std::string& text) {
    const auto refuse = [&text] {
        return std::invalid_argument("Content-Length is not a decimal number: \"" + text + "\"");
    };
    if (text.empty()) throw refuse();
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') throw refuse();
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, because unsigned overflow would wrap unnoticed. With value
        // 1844674407370955161 the digit 5 still passes and gives the largest uint64_t, while 6
        // lowers the limit to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) throw refuse();
        value = value * 10 + digit;
    }
    return value;
}

// What the file holds by now: the part there before, unless the server sent
// the whole file and it started over.
uint64_t FileSizeSoFar(const DownloadState& state) {
    // With startOffset 1000 and 200 bytes received this gives 1200, or 200 when the file was
    // restarted.
    const WebRequest& request = *state.webRequest;
    return (request.fileRestarted() ? 0 : state.startOffset) + request.downloadedBytes();
}

void StartDownload(DownloadState& state) {
    // Stored in the state before it is configured, so the body's catch block and the final action
    // can reach it even if a later step throws.
    state.webRequest = WebRequest::Get(state.url);
    WebRequest& request = *state.webRequest;
    if (state.startOffset == 0) {
        request.DownloadToFile(state.savePath, WebFileMode::Replace);
    } else {
        request.DownloadToFile(state.savePath, WebFileMode::Resume);
        // Open-ended range: an offset of 1000 asks for "bytes=1000-", everything from the 1001st
        // byte on.
        request.SetRequestHeader("Range", "bytes=" + std::to_string(state.startOffset) + "-");
    }
    if (state.timeout >= 1) request.SetTimeout(state.timeout);
    request.SendWebRequest();
}

// Polls the request instead of awaiting it, which leaves room for a progress report on each round.
// The shared pointers are taken by value so that state and task outlive every suspension.
Orvel::Task<void> DownloadBody(std::shared_ptr<DownloadState> state, std::shared_ptr<CSTab> task,
                               TabHttp::TableMaker makeTable) {
    state->isDone = false;
    // Drops the request of an earlier run; otherwise a failure to make the new one would report
    // the old one's result code.
    state->webRequest.reset();
    const Lua::Table table = makeTable();
    {
        DisposeAtEnd disposal{state->webRequest};
        try {
            StartDownload(*state);
            while (!state->webRequest->isDone()) {
                const uint64_t bytes = FileSizeSoFar(*state);
                // An exception from either notification lands in the catch block below and ends
                // the download as a failure.
                if (state->onProgress) state->onProgress(bytes);
                task->upwardNotify(bytes);
                // The end of the request is noticed only at the next check, so a long interval
                // also delays the result by up to that long.
                co_await WaitMilliseconds(state->progressInterval);
            }
            table.Set("result", state->webRequest->result() == WebRequestResult::Success);
            table.Set("webRequestResult", Code(*state->webRequest));
        } catch (const std::exception& e) {
            table.Set("result", false);
            // Without a request there is no code to report, and the key stays absent.
            if (state->webRequest) table.Set("webRequestResult", Code(*state->webRequest));
            table.Set("exception", ErrorText(e));
        }
    }
    // The scope above has closed, so the disposal guard has already run. Marked before the output,
    // so that a final action triggered by it does not abort a finished request.
    state->isDone = true;
    task->output(Lua::Value(table));
}

Orvel::Task<void> SizeBody(std::shared_ptr<SizeState> state, std::shared_ptr<CSTab> task,
                           TabHttp::TableMaker makeTable) {
    state->isDone = false;
    state->webRequest.reset();
    const Lua::Table table = makeTable();
    {
        DisposeAtEnd disposal{state->webRequest};
        try {
            state->webRequest = WebRequest::Head(state->url);
            // A HEAD has no progress to report, so the body simply sleeps until the answer is in.
            co_await state->webRequest->SendWebRequest();
            const WebRequest& request = *state->webRequest;
            const std::optional<std::string> length = request.GetResponseHeader("Content-Length");
            // An answer that could not be processed has no size to trust either.
            if (request.result() != WebRequestResult::Success) {
                table.Set("isSuccess", false);
                table.Set("webRequestResult", Code(request));
            } else {
                // A missing header counts as size 0, but a malformed one throws; the catch block
                // then reports the failure along with the request's own code.
                const uint64_t size = length ? ParseContentLength(*length) : 0;
                table.Set("isSuccess", true);
                table.Set("size", size);
            }
        } catch (const std::exception& e) {
            table.Set("isSuccess", false);
            if (state->webRequest) table.Set("webRequestResult", Code(*state->webRequest));
            table.Set("exception", ErrorText(e));
        }
    }
    state->isDone = true;
    task->output(Lua::Value(table));
}

}  // namespace

// Nothing is sent here; the request is made when the task runs s1_async. The closures capture the
// state and not the tab, since a tab owning closures that own it would never be freed.
std::shared_ptr<CSTab> TabHttp::TabDownloadFile(TableMaker makeTable, std::string url,
                                                std::string savePath, ProgressCallback onProgress,
                                                uint64_t startOffset, int32_t progressInterval,
                                                int32_t timeout) {
    auto state = std::make_shared<DownloadState>();
    state->url = std::move(url);
    state->startOffset = startOffset;
    state->savePath = std::move(savePath);
    state->timeout = timeout;
    state->onProgress = std::move(onProgress);
    state->progressInterval = progressInterval;

    auto tab = std::make_shared<CSTab>();
    // The token goes unused: a cancelled task ends through the abort of its
    // request, which the body sees at its next check.
    tab->s1_async = [state, makeTable](CSTab& task, Orvel::CancellationToken) {
        return DownloadBody(state, task.shared_from_this(), makeTable);
    };
    tab->s1_final = [state](CSTab&) {
        if (!state->isDone && state->webRequest) state->webRequest->Abort();
    };
    return tab;
}

std::shared_ptr<CSTab> TabHttp::TabGetFileSize(TableMaker makeTable, std::string url) {
    auto state = std::make_shared<SizeState>();
    state->url = std::move(url);

    auto tab = std::make_shared<CSTab>();
    tab->s1_async = [state, makeTable](CSTab& task, Orvel::CancellationToken) {
        return SizeBody(state, task.shared_from_this(), makeTable);
    };
    tab->s1_final = [state](CSTab&) {
        // No request exists if the task ends before its body ran, and a finished one needs no
        // abort.
        if (state->isDone || !state->webRequest) return;
        Orvel::Debug::Log("TabHttp abort for request id not done ");
        state->webRequest->Abort();
    };
    return tab;
}
