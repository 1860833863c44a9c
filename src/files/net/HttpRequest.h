#pragma once
// The host's callback-style HTTP client. Each request gets its id at once,
// runs in the background and ends with one call of its callback, in a later
// frame, with the request's result code (Orvel::WebRequestResult as an
// integer) and the answer; the HTTP status itself is not passed on. A request
// stopped by id, or in flight when the client goes, never calls back. An
// answer longer than the engine keeps in memory
// (Orvel::WebRequestManager::SetMaxBodyInMemory) calls back with
// DataProcessingError and no text.
//
//     int32_t id = HttpRequest::Instance()->Get(url, 10,
//         [](int32_t result, const std::string& text, const std::vector<uint8_t>&) { ... });
//
// The client is one component on a persistent scene object, made on first
// use. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace Orvel {
class WebForm;
class WebRequest;
}  // namespace Orvel

class IHttpRequest {
public:
    using GetCallback = std::function<void(int32_t result, const std::string& text,
                                           const std::vector<uint8_t>& bytes)>;
    using PostCallback = std::function<void(int32_t result, const std::string& text)>;

    // timeOut in seconds; 0 means none. An empty callback is allowed.
    virtual int32_t Get(const std::string& uri, int32_t timeOut, GetCallback func) = 0;
    // postData is sent as it stands (UTF-8) with contentType as its type.
    virtual int32_t Post(const std::string& uri, const std::string& postData,
                         const std::string& contentType, int32_t timeOut, PostCallback func) = 0;
    // The form is encoded when the call is made.
    virtual int32_t PostFormData(const std::string& uri, const Orvel::WebForm& form,
                                 int32_t timeOut, PostCallback func) = 0;
    // Cancels the request of that id if it is still in flight; it never calls back.
    virtual void Stop(int32_t id) = 0;

protected:
    ~IHttpRequest() = default;
};

class HttpRequest final : public Orvel::Behaviour, public IHttpRequest {
public:
    // The live client; on first use (and after its object was destroyed)
    // registers a Utf8EncodingProvider and makes the persistent object
    // "HttpRequestRoot" with a new client on it.
    static IHttpRequest* Instance();

    HttpRequest() = default;

    int32_t Get(const std::string& uri, int32_t timeOut, GetCallback func) override;
    int32_t Post(const std::string& uri, const std::string& postData,
                 const std::string& contentType, int32_t timeOut, PostCallback func) override;
    int32_t PostFormData(const std::string& uri, const Orvel::WebForm& form, int32_t timeOut,
                         PostCallback func) override;
    void Stop(int32_t id) override;

    void OnDestroy() override;

private:
    using Request = std::shared_ptr<Orvel::WebRequest>;

    Orvel::Routine GetRoutine(int32_t id, Request request, int32_t timeOut, GetCallback func);
    // POST and form POST differ only in how their request is made.
    Orvel::Routine PostRoutine(int32_t id, Request request, int32_t timeOut, PostCallback func);
    // Takes the id off the list; false when Stop already had.
    bool Forget(int32_t id);

    // Held weakly: the engine owns the component and may destroy it any time.
    static inline Orvel::Ref<HttpRequest> _instance;
    int32_t _counter = 0;
    std::map<int32_t, Request> _curReqList;
};
