/*
 * Keeps a queue of wanted files and works out where their local copies belong; it transfers
 * nothing itself. DownloadWithBasePath queues a request and announces it, and whoever serves the
 * queue reads it through WebAssetRequestList and takes requests out. GetWebLocalPath builds the
 * path that server and reader must agree on, and IsWebAssetDownloaded tests it. SetLocalRoot has
 * to come before either of these two.
 */
#include "files/assets/WebAssetMgr.h"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "files/FileUtils.h"

namespace {

// A piece of a web-copy path must stay below the local root.
bool StaysBelowRoot(std::string_view part) {
    // A leading slash marks an absolute path. An empty part passes.
    if (!part.empty() && part.front() == '/') return false;
    while (!part.empty()) {
        const std::size_t slash = part.find('/');
        // Whole segments are compared: "a/../b" is refused, while "a..b" passes. For the last
        // segment slash is npos, and substr then takes all that remains.
        if (part.substr(0, slash) == "..") return false;
        if (slash == std::string_view::npos) break;
        part.remove_prefix(slash + 1);
    }
    return true;
}

void CheckPart(std::string_view what, const std::string& part) {
    if (StaysBelowRoot(part)) return;
    throw std::invalid_argument("the web " + std::string(what) + " \"" + part +
                                "\" leaves the folder of web copies");
}

}  // namespace

const WebAssetRequestList::Request& WebAssetRequestList::Get(int32_t index) const {
    return requests_[CheckedIndex(index)];
}

void WebAssetRequestList::RemoveAt(int32_t index) {
    requests_.erase(requests_.begin() + static_cast<std::ptrdiff_t>(CheckedIndex(index)));
}

bool WebAssetRequestList::Remove(const Request& request) {
    for (auto it = requests_.begin(); it != requests_.end(); ++it) {
        // Pointers are compared, so only this very request matches, not another one for the same
        // file.
        if (*it != request) continue;
        requests_.erase(it);
        return true;
    }
    return false;
}

std::size_t WebAssetRequestList::CheckedIndex(int32_t index) const {
    // With three requests 0 to 2 pass; with an empty list nothing does.
    if (index < 0 || index >= Count())
        throw std::out_of_range("index " + std::to_string(index) +
                                " is outside the pending requests (" + std::to_string(Count()) +
                                ")");
    return static_cast<std::size_t>(index);
}

const std::shared_ptr<WebAssetMgr>& WebAssetMgr::Instance() {
    static const std::shared_ptr<WebAssetMgr> instance = std::make_shared<WebAssetMgr>();
    return instance;
}

void WebAssetMgr::DownloadWithBasePath(const std::string&, const std::string& file,
                                       EndCallback endCallback, ProgressCallback progressCallback) {
    auto request = std::make_shared<WebAssetDownloadRequest>();
    request->file = file;
    request->endCallback = std::move(endCallback);
    request->progressCallback = std::move(progressCallback);
    // The first request gets id 1.
    request->requestId = _nextRequestId;
    // Ids only grow; after 2^31 requests they wrap instead of overflowing.
    _nextRequestId = static_cast<int32_t>(static_cast<uint32_t>(_nextRequestId) + 1u);
    // Queued before it is announced, so the callback already finds it in the list.
    _pendingRequests->Add(std::move(request));
    // A copy: the callback may replace itself.
    if (const NewRequestCallback announce = _newRequestCallback) announce();
}

void WebAssetMgr::SetNewRequestCallback(NewRequestCallback callback) {
    _newRequestCallback = std::move(callback);
}

void WebAssetMgr::SetCancelCallback(CancelCallback callback) {
    _cancelCallback = std::move(callback);
}

void WebAssetMgr::CancelDownload(int32_t requestId) const {
    // Copied for the call, so the callback may replace itself while it runs.
    if (const CancelCallback cancel = _cancelCallback) cancel(requestId);
}

std::string WebAssetMgr::GetWebLocalPath(const std::string& basePath,
                                         const std::string& file) const {
    if (_localRoot.empty())
        throw std::logic_error("no local root for web copies is set (WebAssetMgr.SetLocalRoot)");
    CheckPart("base path", basePath);
    CheckPart("file name", file);
    // Root "/data", base path "cdn" and file "aa/x" give "/data/cdn/aa/x".
    return _localRoot + "/" + basePath + "/" + file;
}

bool WebAssetMgr::IsWebAssetDownloaded(const std::string& basePath, const std::string& file,
                                       std::string& localPath) const {
    // Set before the test; if the path is refused, the exception leaves localPath as it was.
    localPath = GetWebLocalPath(basePath, file);
    return Framework::FileUtils::IsFileExists(localPath);
}
