/*
 * Drives the world's running web requests over one curl multi handle, a frame at a time. Add gives
 * a request's easy handle to curl and lists the request in running_. Pump sets a deadline, resumes
 * paused transfers, lets curl move data and then passes each result to the request's Finish. Both
 * places that call Finish take the request off the list first, so Finish runs on a request curl no
 * longer holds.
 */
#include "engine/WebRequestManager.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "engine/WebRequest.h"
#include "engine/World.h"

namespace Orvel {

namespace {

// A small part of a frame: enough to take several megabytes from a fast link.
constexpr std::chrono::microseconds kBodyTimePerPump{2000};

// If the start fails, the exception leaves the once_flag unset, so the next call tries again.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("The web request library could not be started");
    });
}

}  // namespace

WebRequestManager& WebRequestManager::Current() {
    return World::Get().web;
}

WebRequestManager::~WebRequestManager() {
    // Abort takes each request off the list.
    for (WebRequest* request : std::vector<WebRequest*>(running_)) request->Abort();
    // Comes last, because curl wants the easy handles removed before their multi handle goes. It
    // is null when no request was ever added.
    if (multi_) curl_multi_cleanup(multi_);
}

void WebRequestManager::Add(WebRequest* request) {
    if (!multi_) {
        InitCurlOnce();
        multi_ = curl_multi_init();
        if (!multi_) throw std::runtime_error("The web request library could not be started");
    }
    // The request is listed only once curl has accepted it, so a throw here leaves running_ and
    // manager_ unchanged.
    if (curl_multi_add_handle(multi_, request->easy_) != CURLM_OK)
        throw std::runtime_error("The web request could not be started");
    running_.push_back(request);
    request->manager_ = this;
    request->maxBodyInMemory_ = maxBodyInMemory_;
}

void WebRequestManager::Remove(WebRequest* request) {
    const auto it = std::find(running_.begin(), running_.end(), request);
    if (it == running_.end()) return;
    running_.erase(it);
    curl_multi_remove_handle(multi_, request->easy_);
    request->manager_ = nullptr;
}

void WebRequestManager::ResumePaused() {
    // Walks a copy, because Remove takes entries out of running_ during the loop.
    for (WebRequest* request : std::vector<WebRequest*>(running_)) {
        if (!request->paused_) continue;
        request->paused_ = false;
        // May hand over the part curl kept back at once; a body refused then
        // is reported here only, so the request ends here.
        const CURLcode code = curl_easy_pause(request->easy_, CURLPAUSE_CONT);
        if (code == CURLE_OK) continue;
        Remove(request);
        request->Finish(code);
    }
}

void WebRequestManager::Pump() {
    if (running_.empty()) return;
    // Set before ResumePaused, since resuming can already deliver body data that counts against
    // this pump's time.
    deadline_ = std::chrono::steady_clock::now() + kBodyTimePerPump;
    ResumePaused();
    int active = 0;
    curl_multi_perform(multi_, &active);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        const auto it = std::find_if(running_.begin(), running_.end(), [message](WebRequest* r) {
            return r->easy_ == message->easy_handle;
        });
        if (it == running_.end()) continue;
        WebRequest* request = *it;
        // Copied out before Remove, as curl_multi_remove_handle makes the message invalid.
        const CURLcode code = message->data.result;
        Remove(request);
        request->Finish(code);
    }
}

}  // namespace Orvel
