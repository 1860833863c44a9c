/*
 * Runs web requests as coroutines on one component that outlives scene changes. Get, Post and
 * PostFormData each take a new id, start a routine and return the id, which Stop accepts. The
 * routine lists its request in _curReqList, waits for the transfer, takes the entry out and calls
 * back only if it was still there. Removing the entry is thus how Stop and OnDestroy silence a
 * callback.
 */
#include "files/net/HttpRequest.h"

#include <string_view>
#include <utility>

#include "core/Log.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/WebForm.h"
#include "engine/WebRequest.h"
#include "files/net/DisposeAtEnd.h"
#include "files/net/Utf8EncodingProvider.h"

namespace {

using Orvel::WebRequest;
using Orvel::WebRequestResult;

// The user part of an address ("name:password@") is a credential: the log
// shows "***@" in its place.
std::string LoggedUri(const std::string& uri) {
    const size_t scheme = uri.find("://");
    if (scheme == std::string::npos) return uri;
    const size_t host = scheme + 3;
    // The user part can only stand before the first '/', '?' or '#', so an '@' in the path or
    // query does not count.
    const size_t end = std::min(uri.find_first_of("/?#", host), uri.size());
    const size_t at = uri.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < host) return uri;
    return uri.substr(0, host) + "***" + uri.substr(at);
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

void LogGetEnd(const WebRequest& request, int32_t id) {
    const WebRequestResult result = request.result();
    if (result == WebRequestResult::Success) return;
    const std::string uri = LoggedUri(request.url());
    // An aborted transfer is reported as a connection error, so only the end of the error text
    // tells it from a real failure.
    if (result == WebRequestResult::ConnectionError &&
        EndsWith(request.error(), "Request aborted")) {
        Common::Log::Debug("HttpRequest get(" + uri + ") aborted");
        return;
    }
    Common::Log::DebugFormat("HttpRequest get({0}) failed, id:{1}, status: {2}, error : {3}", uri,
                             id, Orvel::WebRequestResultName(result), request.error());
}

void LogPostEnd(const WebRequest& request, int32_t id, bool isValid) {
    const WebRequestResult result = request.result();
    const std::string uri = LoggedUri(request.url());
    if (result == WebRequestResult::Success) {
        Common::Log::DebugFormat(
            "HttpRequest pos({0}) succeed, id:{1}, isValid:{2}, reciveText:{3}", uri, id, isValid,
            request.text());
        return;
    }
    Common::Log::WarningFormat("HttpRequest pos({0}) failed, id:{1}, status: {2}, error : {3}", uri,
                               id, Orvel::WebRequestResultName(result), request.error());
}

}  // namespace

IHttpRequest* HttpRequest::Instance() {
    // Reuses the live client; otherwise a new root object is built, also after an earlier client
    // was destroyed.
    if (HttpRequest* live = _instance.Get()) return live;
    Utf8EncodingProvider::Register();
    Orvel::GameObject* root = Orvel::GameObject::Create("HttpRequestRoot");
    HttpRequest* client = root->AddComponent<HttpRequest>();
    _instance = client;
    Orvel::SceneManager::DontDestroyOnLoad(root);
    return client;
}

int32_t HttpRequest::Get(const std::string& uri, int32_t timeOut, GetCallback func) {
    const int32_t id = ++_counter;
    StartRoutine(GetRoutine(id, WebRequest::Get(uri), timeOut, std::move(func)));
    return id;
}

int32_t HttpRequest::Post(const std::string& uri, const std::string& postData,
                          const std::string& contentType, int32_t timeOut, PostCallback func) {
    const int32_t id = ++_counter;
    StartRoutine(
        PostRoutine(id, WebRequest::Post(uri, postData, contentType), timeOut, std::move(func)));
    return id;
}

int32_t HttpRequest::PostFormData(const std::string& uri, const Orvel::WebForm& form,
                                  int32_t timeOut, PostCallback func) {
    const int32_t id = ++_counter;
    auto request = WebRequest::Post(uri, form);
    // The form's own content-type header, set on the request, wins on the wire.
    request->SetUploadContentType("multipart/form-data");
    StartRoutine(PostRoutine(id, std::move(request), timeOut, std::move(func)));
    return id;
}

// An unknown or finished id does nothing. Otherwise the erased entry makes Forget return false in
// the routine, so the callback is not called.
void HttpRequest::Stop(int32_t id) {
    const auto it = _curReqList.find(id);
    if (it == _curReqList.end()) return;
    if (!it->second->isDone()) it->second->Abort();
    _curReqList.erase(it);
}

void HttpRequest::OnDestroy() {
    // Only its own registration is cleared; a newer client stays registered.
    if (_instance.Get() == this) _instance = nullptr;
    for (auto& [id, request] : _curReqList)
        if (!request->isDone()) request->Abort();
    _curReqList.clear();
}

// True when the request was still listed, that is, neither Stop nor OnDestroy has taken it out.
bool HttpRequest::Forget(int32_t id) {
    return _curReqList.erase(id) > 0;
}

Orvel::Routine HttpRequest::GetRoutine(int32_t id, Request request, int32_t timeOut,
                                       GetCallback func) {
    // Refers to the coroutine's own parameter, which lives in its frame and is destroyed after
    // this guard.
    DisposeAtEnd disposal{request};
    request->SetTimeout(timeOut);
    // Listed before sending, so that Stop can find the request during the transfer.
    _curReqList[id] = request;
    co_await request->SendWebRequest();
    // Taken out before the callback runs, so a Stop with this id from inside it finds nothing.
    const bool isValid = Forget(id);
    LogGetEnd(*request, id);
    // Failed requests call back too; the result code passed first tells them apart.
    if (isValid && func)
        func(static_cast<int32_t>(request->result()), request->text(), request->data());
}

// Takes the same steps as GetRoutine, but the callback gets no raw data, and success is logged
// too.
Orvel::Routine HttpRequest::PostRoutine(int32_t id, Request request, int32_t timeOut,
                                        PostCallback func) {
    DisposeAtEnd disposal{request};
    request->SetTimeout(timeOut);
    _curReqList[id] = request;
    co_await request->SendWebRequest();
    const bool isValid = Forget(id);
    LogPostEnd(*request, id, isValid);
    if (isValid && func) func(static_cast<int32_t>(request->result()), request->text());
}
