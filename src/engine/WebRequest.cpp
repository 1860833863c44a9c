/*
 * Runs one HTTP transfer on a curl easy handle, from set-up to a single final result.
 * SendWebRequest hands the set-up to curl through Configure and joins the manager; curl then calls
 * OnHeader and OnBody as the answer arrives. A body that cannot be taken leaves its reason in
 * sinkError_, which Finish looks at before curl's own code. Finish and Abort both end in Complete,
 * which settles result, error and operation. The handle, header list and body must outlive the
 * transfer, so ReleaseTransfer alone frees the first two.
 */
#include "engine/WebRequest.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/TextCompare.h"
#include "engine/WebForm.h"
#include "engine/WebRequestManager.h"
#include "engine/World.h"

namespace Orvel {

namespace {

constexpr long kMaxRedirects = 10;
// Large reads keep a fast download from needing many calls per frame.
constexpr long kReceiveBuffer = 512 * 1024;
constexpr char kAborted[] = "Request aborted";
constexpr char kTimedOut[] = "Request timeout";

// Gives a copy of the first match; a header received twice shows only its first value here.
std::optional<std::string> FindHeader(const WebRequest::Headers& headers, std::string_view name) {
    for (const auto& [key, value] : headers)
        if (SameName(key, name)) return value;
    return std::nullopt;
}

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool BreaksHeaderLine(std::string_view text) {
    // The length is given because the literal holds a NUL, at which a plain conversion would stop
    // and leave it out of the search.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

void CheckHeader(std::string_view name, std::string_view value) {
    if (name.empty() || BreaksHeaderLine(name) || name.find_first_of(": \t") != name.npos)
        throw std::invalid_argument("SetRequestHeader: bad header name");
    if (BreaksHeaderLine(value))
        throw std::invalid_argument("SetRequestHeader: a header value cannot hold line breaks");
}

// "HTTP/1.1 206 Partial Content" -> 206.
int64_t StatusOf(std::string_view statusLine) {
    // Takes at most the three characters after the first space: 2, then 20, then 206. No space, or
    // anything but digits there, gives 0, the same as no answer yet.
    const size_t space = statusLine.find(' ');
    if (space == statusLine.npos) return 0;
    int64_t code = 0;
    for (size_t i = space + 1; i < statusLine.size() && i < space + 4; ++i) {
        if (statusLine[i] < '0' || statusLine[i] > '9') return 0;
        code = code * 10 + (statusLine[i] - '0');
    }
    return code;
}

template <class V>
void SetOption(CURL* easy, CURLoption option, V value) {
    // curl_easy_setopt takes variable arguments and cannot convert them, so V must already be the
    // type the option expects: hence 1L rather than 1.
    if (curl_easy_setopt(easy, option, value) != CURLE_OK)
        throw std::runtime_error("The web request could not be set up");
}

}  // namespace

const char* WebRequestResultName(WebRequestResult result) {
    switch (result) {
        case WebRequestResult::InProgress:
            return "InProgress";
        case WebRequestResult::Success:
            return "Success";
        case WebRequestResult::ConnectionError:
            return "ConnectionError";
        case WebRequestResult::ProtocolError:
            return "ProtocolError";
        case WebRequestResult::DataProcessingError:
            return "DataProcessingError";
    }
    return "InProgress";
}

WebRequest::WebRequest(std::string method, std::string url)
    : method_(std::move(method)), url_(std::move(url)) {}

WebRequest::~WebRequest() {
    // A request that was never done still completes its operation here, as aborted.
    Dispose();
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    // The constructor is private, out of reach for std::make_shared.
    return std::shared_ptr<WebRequest>(new WebRequest("GET", std::move(url)));
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
    return std::shared_ptr<WebRequest>(new WebRequest("HEAD", std::move(url)));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body,
                                             std::string contentType) {
    auto request = std::shared_ptr<WebRequest>(new WebRequest("POST", std::move(url)));
    request->body_ = std::move(body);
    request->hasBody_ = true;
    request->SetUploadContentType(std::move(contentType));
    return request;
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, const WebForm& form) {
    // The upload content type stays empty, since the form brings its own as a request header. The
    // body is copied now: parts added to the form later do not reach this request.
    auto request = Post(std::move(url), form.data(), {});
    for (auto& [name, value] : form.headers()) request->SetRequestHeader(name, value);
    return request;
}

void WebRequest::ThrowIfSent(const char* what) const {
    // Configure hands the settings to curl once, so a later change would not reach the running
    // transfer; the setters throw instead of being silently ignored.
    if (sent_) throw std::logic_error(std::string(what) + ": the request was already sent");
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
    ThrowIfSent("SetRequestHeader");
    CheckHeader(name, value);
    // A name already set keeps its place and spelling and gets the new value, so the request never
    // holds the same name twice.
    for (auto& [key, old] : requestHeaders_) {
        if (SameName(key, name)) {
            old = std::move(value);
            return;
        }
    }
    requestHeaders_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> WebRequest::GetRequestHeader(std::string_view name) const {
    return FindHeader(requestHeaders_, name);
}

void WebRequest::SetTimeout(int32_t seconds) {
    ThrowIfSent("SetTimeout");
    timeout_ = seconds;
}

void WebRequest::SetUploadContentType(std::string contentType) {
    ThrowIfSent("SetUploadContentType");
    CheckHeader("Content-Type", contentType);
    uploadContentType_ = std::move(contentType);
}

void WebRequest::DownloadToFile(std::string path, WebFileMode mode) {
    ThrowIfSent("DownloadToFile");
    filePath_ = std::move(path);
    fileMode_ = mode;
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
    return FindHeader(responseHeaders_, name);
}

AsyncOperation WebRequest::SendWebRequest() {
    ThrowIfSent("SendWebRequest");
    // Set before the set-up can fail: a request whose set-up threw cannot be sent again.
    sent_ = true;
    if (done_) return operation_;  // aborted before it was sent
    try {
        Configure();
        World::Get().web.Add(this);
    } catch (...) {
        // Nothing of the script runs here: the half-made transfer is let go
        // and the failure goes on to the caller.
        ReleaseTransfer();
        throw;
    }
    return operation_;
}

void WebRequest::Configure() {
    CURL* easy = curl_easy_init();
    if (!easy) throw std::runtime_error("The web request could not be set up");
    // Stored at once, so that ReleaseTransfer can free the handle if one of the options below
    // throws.
    easy_ = easy;
    curlError_ = std::make_unique<char[]>(CURL_ERROR_SIZE);
    curlError_[0] = '\0';

    // Ties the handle back to this object by its plain address, as the callback data below does;
    // the request must stay where it is while the handle lives.
    SetOption(easy, CURLOPT_PRIVATE, this);
    SetOption(easy, CURLOPT_URL, url_.c_str());
    SetOption(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    SetOption(easy, CURLOPT_FOLLOWLOCATION, 1L);
    SetOption(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    SetOption(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOption(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its time-outs, which would touch the whole process.
    SetOption(easy, CURLOPT_NOSIGNAL, 1L);
    SetOption(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    SetOption(easy, CURLOPT_ERRORBUFFER, curlError_.get());
    SetOption(easy, CURLOPT_HEADERFUNCTION, &WebRequest::OnHeader);
    SetOption(easy, CURLOPT_HEADERDATA, this);
    SetOption(easy, CURLOPT_WRITEFUNCTION, &WebRequest::OnBody);
    SetOption(easy, CURLOPT_WRITEDATA, this);
    if (timeout_ > 0) SetOption(easy, CURLOPT_TIMEOUT, static_cast<long>(timeout_));

    if (method_ == "HEAD") {
        SetOption(easy, CURLOPT_NOBODY, 1L);
    } else if (hasBody_) {
        SetOption(easy, CURLOPT_POST, 1L);
        // The size is given so that a body may hold NUL bytes. curl does not copy what POSTFIELDS
        // points at: body_ must stay unchanged until the transfer is over.
        SetOption(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
        SetOption(easy, CURLOPT_POSTFIELDS, body_.data());
    } else {
        SetOption(easy, CURLOPT_HTTPGET, 1L);
    }

    Headers headers = requestHeaders_;
    // A content type set by SetRequestHeader wins over the upload's, so the header is not sent
    // twice.
    if (hasBody_ && !uploadContentType_.empty() && !FindHeader(headers, "Content-Type"))
        headers.emplace_back("Content-Type", uploadContentType_);
    curl_slist* list = nullptr;
    const auto append = [&list](const std::string& line) {
        // On failure curl returns null and leaves the old list alone; overwriting list with that
        // would lose it before the catch below could free it.
        curl_slist* longer = curl_slist_append(list, line.c_str());
        if (!longer) throw std::runtime_error("The web request could not be set up");
        list = longer;
    };
    try {
        // A body is sent at once: waiting for "100 Continue" only costs time.
        if (hasBody_) append("Expect:");
        // "Name;" is curl's way to send a header with an empty value.
        for (const auto& [name, value] : headers)
            append(value.empty() ? name + ";" : name + ": " + value);
    } catch (...) {
        curl_slist_free_all(list);
        throw;
    }
    // From here ReleaseTransfer owns the list, also when the next line throws. curl keeps only the
    // pointer, so it is freed after the handle.
    headerList_ = list;
    SetOption(easy, CURLOPT_HTTPHEADER, list);
}

size_t WebRequest::OnHeader(char* bytes, size_t size, size_t count, void* self) {
    static_cast<WebRequest*>(self)->TakeHeaderLine(std::string_view(bytes, size * count));
    return size * count;
}

size_t WebRequest::OnBody(char* bytes, size_t size, size_t count, void* self) {
    auto* request = static_cast<WebRequest*>(self);
    // Once the body could not be taken, nothing more of it is.
    if (!request->sinkError_.empty()) return 0;
    // Asked before any byte is taken; otherwise the bytes that curl delivers again would be stored
    // twice.
    if (request->manager_ && request->manager_->OutOfTime()) {
        // curl keeps these bytes and hands them over again once resumed.
        request->paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    const size_t length = size * count;
    // A short count tells curl to end the transfer with a write error.
    return request->TakeBody(bytes, length) ? length : 0;
}

void WebRequest::TakeHeaderLine(std::string_view line) {
    // Trimming removes the line end, so the blank line that closes the headers comes out empty.
    line = Trim(line);
    if (line.empty()) return;
    if (line.starts_with("HTTP/")) {
        // A new answer: a redirect's or an interim one's headers are not this one's.
        statusLine_ = std::string(line);
        responseCode_ = StatusOf(line);
        responseHeaders_.clear();
        return;
    }
    // Only the first colon divides: "X-Time: 10:20" gives the name "X-Time" and the value "10:20".
    const size_t colon = line.find(':');
    if (colon == line.npos) return;
    responseHeaders_.emplace_back(std::string(Trim(line.substr(0, colon))),
                                  std::string(Trim(line.substr(colon + 1))));
}

// False means that sinkError_ says why, and makes OnBody end the transfer. An error page bound for
// a file is skipped with true instead, so that Finish reports the HTTP status and not a write
// error.
bool WebRequest::TakeBody(const char* bytes, size_t size) {
    if (!filePath_) return KeepInMemory(bytes, size);
    // An error page is no part of the file.
    if (responseCode_ >= 400) return true;
    if (!file_ && !OpenFile()) return false;
    if (std::fwrite(bytes, 1, size, file_) != size) {
        sinkError_ = "Cannot write to " + *filePath_ + ": " + std::strerror(errno);
        return false;
    }
    downloadedBytes_ += size;
    return true;
}

bool WebRequest::KeepInMemory(const char* bytes, size_t size) {
    // An honest announcement of too much is refused before anything is
    // taken; a liar, or an answer without a length, when it gets there.
    curl_off_t announced = -1;
    // Asked only while nothing is stored yet; an unknown length stays -1 and is left to the
    // running count.
    if (data_.empty()) curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    // Subtracting avoids an overflow, and cannot go below zero because data_ never grows past the
    // bound. With a bound of 100 and 80 bytes held, 20 more fit and 21 are refused.
    const bool tooLong = size > maxBodyInMemory_ - data_.size() ||
                         (announced > 0 && static_cast<uint64_t>(announced) > maxBodyInMemory_);
    if (tooLong) {
        // The swap gives the memory back, where clear would keep its capacity.
        std::vector<uint8_t>().swap(data_);
        sinkError_ = "The answer is larger than the " + std::to_string(maxBodyInMemory_) +
                     " bytes a request keeps in memory";
        return false;
    }
    data_.insert(data_.end(), bytes, bytes + size);
    downloadedBytes_ += size;
    return true;
}

bool WebRequest::OpenFile() {
    const std::filesystem::path path(*filePath_);
    std::error_code ignored;
    // A failure here needs no report of its own: opening the file then fails and gives the reason.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    bool append = fileMode_ == WebFileMode::Append;
    if (fileMode_ == WebFileMode::Resume) {
        append = responseCode_ == 206;
        fileRestarted_ = !append;
    }
    file_ = std::fopen(filePath_->c_str(), append ? "ab" : "wb");
    if (!file_) {
        sinkError_ = "Cannot open " + *filePath_ + ": " + std::strerror(errno);
        return false;
    }
    // Unlike file_, this stays set after closing, so RemoveUnopenedFile can tell a file this
    // request wrote from an older one.
    fileOpened_ = true;
    return true;
}

void WebRequest::RemoveUnopenedFile() {
    if (!sent_ || !filePath_ || fileMode_ != WebFileMode::Replace || fileOpened_) return;
    const std::filesystem::path path(*filePath_);
    std::error_code ignored;
    // remove would also delete an empty folder, hence the test. symlink_status does not follow
    // links, so a link to a folder does not count as one, and only the link itself is removed.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ignored))) return;
    std::filesystem::remove(path, ignored);
}

bool WebRequest::CloseFile() {
    if (!file_) return true;
    // Closing writes out what is still buffered, so a full disk may show only now. An earlier
    // reason in sinkError_ is kept, and with no file open the call succeeds, so it can be
    // repeated.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed && sinkError_.empty()) sinkError_ = "Cannot write to " + *filePath_;
    return closed;
}

// The order of the tests decides the result: a body that could not be taken comes first, then an
// HTTP error status, then success, and last curl's own failures.
void WebRequest::Finish(int curlCode) {
    long status = 0;
    if (curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status != 0)
        responseCode_ = status;
    const auto code = static_cast<CURLcode>(curlCode);
    // Also when curl went on after the refusal: a write error raised while a
    // paused transfer is resumed does not end the transfer by itself.
    if (!sinkError_.empty()) {
        CloseFile();
        Complete(WebRequestResult::DataProcessingError, sinkError_);
        return;
    }
    if (code == CURLE_OK && responseCode_ >= 400) {
        CloseFile();
        Complete(WebRequestResult::ProtocolError,
                 statusLine_.empty() ? "HTTP " + std::to_string(responseCode_) : statusLine_);
        return;
    }
    if (code == CURLE_OK) {
        // An empty body still makes (or empties) the file it was meant for.
        const bool written = !filePath_ || file_ || OpenFile();
        // CloseFile comes first so that it runs in either case; whichever of the two steps failed
        // has filled sinkError_.
        if (!CloseFile() || !written) {
            Complete(WebRequestResult::DataProcessingError, sinkError_);
            return;
        }
        Complete(WebRequestResult::Success, {});
        return;
    }
    CloseFile();
    if (code == CURLE_BAD_CONTENT_ENCODING)
        Complete(WebRequestResult::DataProcessingError, curl_easy_strerror(code));
    else if (code == CURLE_OPERATION_TIMEDOUT)
        Complete(WebRequestResult::ConnectionError, kTimedOut);
    else
        Complete(WebRequestResult::ConnectionError,
                 curlError_[0] ? curlError_.get() : curl_easy_strerror(code));
}

// The fields are set before the operation completes, so code that waited for it finds the final
// result. On success the operation gets an empty error.
void WebRequest::Complete(WebRequestResult result, std::string error) {
    if (result != WebRequestResult::Success) RemoveUnopenedFile();
    result_ = result;
    error_ = std::move(error);
    done_ = true;
    operation_.Complete(error_);
}

void WebRequest::Abort() {
    // Keeps the first result: a finished request is not turned into an aborted one. Before
    // sending, this marks the request done, and a later SendWebRequest returns the completed
    // operation without a transfer.
    if (done_) return;
    if (manager_) manager_->Remove(this);
    CloseFile();
    Complete(WebRequestResult::ConnectionError, kAborted);
}

void WebRequest::Dispose() {
    Abort();
    // Needed even when Abort had nothing to do, since a finished request still holds its curl
    // handle.
    ReleaseTransfer();
}

void WebRequest::ReleaseTransfer() {
    // The manager lets go first, so that it is not left with a freed handle. Each pointer is
    // cleared after its release, which makes a second call harmless; the answer's data and headers
    // are not touched.
    if (manager_) manager_->Remove(this);
    CloseFile();
    if (easy_) curl_easy_cleanup(easy_);
    easy_ = nullptr;
    curl_slist_free_all(static_cast<curl_slist*>(headerList_));
    headerList_ = nullptr;
}

}  // namespace Orvel
