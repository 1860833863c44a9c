#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/AsyncOperation.h"

// The engine's web requests: GET, HEAD, POST of a raw body or of a form, the
// answer kept in memory or written straight into a file. A request is set up,
// sent once, and then runs in the background: the engine advances every
// transfer at the start of each frame (Engine.h), so nothing blocks the frame.
//
//     auto request = Orvel::WebRequest::Get("https://example.org/news.json");
//     request->SetTimeout(10);
//     co_await request->SendWebRequest();
//     if (request->result() == Orvel::WebRequestResult::Success) Show(request->text());
//
// Only http and https are spoken, also after a redirect; redirects are
// followed up to 10 times; certificates are always verified. Main thread only.
namespace Orvel {

class WebForm;
class WebRequestManager;

enum class WebRequestResult : int32_t {
    InProgress = 0,
    Success = 1,
    ConnectionError = 2,      // no connection, time-out, abort, a transfer cut short
    ProtocolError = 3,        // the server answered with an HTTP error status (400 and up)
    DataProcessingError = 4,  // the answer could not be taken (e.g. its file could not be written)
};

// "InProgress", "Success", "ConnectionError", "ProtocolError", "DataProcessingError".
const char* WebRequestResultName(WebRequestResult result);

// How a file download treats the file already at its path.
enum class WebFileMode {
    Replace,  // written from its start
    Append,   // the body goes after the bytes already there
    // Appended when the server answers with the part asked for (206 Partial
    // Content); any other answer holds the whole body, so the file starts over.
    Resume,
};

class WebRequest {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    static std::shared_ptr<WebRequest> Get(std::string url);
    static std::shared_ptr<WebRequest> Head(std::string url);
    // The body as it stands; contentType becomes the upload's content type
    // (line breaks in it throw std::invalid_argument).
    static std::shared_ptr<WebRequest> Post(std::string url, std::string body,
                                            std::string contentType);
    // The form's encoding and its content-type header.
    static std::shared_ptr<WebRequest> Post(std::string url, const WebForm& form);

    // A request still running is aborted.
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& url() const { return url_; }
    const std::string& method() const { return method_; }

    // Set-up, before sending (std::logic_error afterwards). Names and values
    // with line breaks or NUL, and names with ':' or blanks, throw
    // std::invalid_argument: they would write further header lines.
    void SetRequestHeader(std::string name, std::string value);
    // Names compare without regard to case.
    std::optional<std::string> GetRequestHeader(std::string_view name) const;
    // Whole seconds for the whole request; 0 or less: no time-out.
    void SetTimeout(int32_t seconds);
    int32_t timeout() const { return timeout_; }
    // Sent as "Content-Type" of a body unless a request header of that name is set.
    void SetUploadContentType(std::string contentType);
    const std::string& uploadContentType() const { return uploadContentType_; }
    // The body goes into this file instead of memory. Missing folders are
    // made. The file is opened when the first byte of a successful answer
    // arrives (or at the end of one with an empty body); the body of an HTTP
    // error answer is not written. Bytes written stay when the request fails.
    // A Replace download that fails before its file was opened removes the
    // file at the path: an older file's bytes are never taken for the start
    // of this one (a folder there is left alone).
    // Unlike an answer kept in memory, a file's size is not bounded
    // (WebRequestManager::SetMaxBodyInMemory).
    void DownloadToFile(std::string path, WebFileMode mode);

    // Starts the transfer; the operation is done when the request is. Once
    // only (std::logic_error).
    AsyncOperation SendWebRequest();
    // Ends the request now with ConnectionError and the error "Request
    // aborted"; nothing once it is done.
    void Abort();
    // Aborts the request if it still runs and lets go of its connection and
    // file; what it answered stays readable.
    void Dispose();

    bool isDone() const { return done_; }
    WebRequestResult result() const { return result_; }
    // Why the request failed; empty on success. An HTTP error status reads as
    // its status line ("HTTP/1.1 404 Not Found").
    const std::string& error() const { return error_; }
    // The HTTP status of the last answer; 0 before one arrived.
    int64_t responseCode() const { return responseCode_; }
    // Body bytes taken so far: kept in memory or written to the file.
    uint64_t downloadedBytes() const { return downloadedBytes_; }
    // A Resume download whose answer held the whole body, so the file started over.
    bool fileRestarted() const { return fileRestarted_; }

    // The headers of the last answer (those of redirects are dropped), in the
    // order received; names compare without regard to case.
    std::optional<std::string> GetResponseHeader(std::string_view name) const;
    const Headers& GetResponseHeaders() const { return responseHeaders_; }
    // The body when it goes to memory (the error page too); empty after the
    // answer grew past the bound on memory (WebRequestManager.h).
    const std::vector<uint8_t>& data() const { return data_; }
    // The body's bytes as text (the host's texts are UTF-8).
    std::string text() const { return std::string(data_.begin(), data_.end()); }

private:
    friend class WebRequestManager;

    WebRequest(std::string method, std::string url);

    void ThrowIfSent(const char* what) const;
    void Configure();
    // Called by the manager once curl has finished the transfer.
    void Finish(int curlCode);
    void Complete(WebRequestResult result, std::string error);
    void TakeHeaderLine(std::string_view line);
    bool TakeBody(const char* bytes, size_t size);
    bool KeepInMemory(const char* bytes, size_t size);
    void RemoveUnopenedFile();
    bool OpenFile();
    bool CloseFile();
    void ReleaseTransfer();

    static size_t OnHeader(char* bytes, size_t size, size_t count, void* self);
    static size_t OnBody(char* bytes, size_t size, size_t count, void* self);

    std::string method_;
    std::string url_;
    Headers requestHeaders_;
    std::string body_;
    bool hasBody_ = false;
    std::string uploadContentType_;
    int32_t timeout_ = 0;
    std::optional<std::string> filePath_;
    WebFileMode fileMode_ = WebFileMode::Replace;

    bool sent_ = false;
    bool done_ = false;
    WebRequestResult result_ = WebRequestResult::InProgress;
    std::string error_;
    int64_t responseCode_ = 0;
    std::string statusLine_;
    Headers responseHeaders_;
    std::vector<uint8_t> data_;
    uint64_t downloadedBytes_ = 0;
    bool fileRestarted_ = false;
    bool fileOpened_ = false;
    uint64_t maxBodyInMemory_ = 0;  // set when the request joins the manager
    std::string sinkError_;         // why the body could not be taken
    AsyncOperation operation_;

    // The transfer's curl state while it exists.
    void* easy_ = nullptr;
    void* headerList_ = nullptr;
    std::unique_ptr<char[]> curlError_;
    std::FILE* file_ = nullptr;
    WebRequestManager* manager_ = nullptr;
    bool paused_ = false;  // until the next pump: this one's time is up
};

}  // namespace Orvel
