#pragma once
// The meeting point for data files that are not shipped but fetched from a web
// server: the host queues a request and announces it; the scripts download
// the file to GetWebLocalPath(basePath, file) and call the request's end
// callback. The host holds no server address. Main thread only.
//
//     auto& web = *WebAssetMgr::Instance();
//     std::string path;
//     if (!web.IsWebAssetDownloaded(basePath, name, path))
//         web.DownloadWithBasePath(basePath, name, [](bool ok) { ... });
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One queued download, served by the scripts.
struct WebAssetDownloadRequest {
    using EndCallback = std::function<void(bool)>;
    using ProgressCallback = std::function<void(float)>;

    // The file's logical name ("aa" + its path for an asset bundle).
    std::string file;
    // Called once by whoever serves the request: true once the file is in place.
    EndCallback endCallback;
    // May be called with the progress; may be empty.
    ProgressCallback progressCallback;
    int32_t requestId = 0;
};

// A record for the scripts' own use; the host makes none.
struct WebAssetInfo {
    std::string basePath;
};

// The queue the scripts read and take served requests out of, in order of
// arrival. Shared with the scripts as it is, not copied.
class WebAssetRequestList {
public:
    using Request = std::shared_ptr<WebAssetDownloadRequest>;

    int32_t Count() const { return static_cast<int32_t>(requests_.size()); }
    // The request at a 0-based index; std::out_of_range outside the list.
    const Request& Get(int32_t index) const;
    void RemoveAt(int32_t index);
    // Takes that request out; false when it is not queued.
    bool Remove(const Request& request);
    void Clear() { requests_.clear(); }
    void Add(Request request) { requests_.push_back(std::move(request)); }

    auto begin() const { return requests_.begin(); }
    auto end() const { return requests_.end(); }

private:
    std::size_t CheckedIndex(int32_t index) const;

    std::vector<Request> requests_;
};

class WebAssetMgr {
public:
    using EndCallback = WebAssetDownloadRequest::EndCallback;
    using ProgressCallback = WebAssetDownloadRequest::ProgressCallback;
    using CancelCallback = std::function<void(int32_t)>;
    using NewRequestCallback = std::function<void()>;

    // The process's manager, made on first use and kept until the process ends.
    static const std::shared_ptr<WebAssetMgr>& Instance();

    // Queues a request for `file` with the next id, then calls the new-request
    // callback when one is set. The base path is not kept in the request.
    void DownloadWithBasePath(const std::string& basePath, const std::string& file,
                              EndCallback endCallback, ProgressCallback progressCallback = {});
    // The queue itself.
    const std::shared_ptr<WebAssetRequestList>& GetPendingDownloadRequests() const {
        return _pendingRequests;
    }
    void RemoveAllPendingRequests() { _pendingRequests->Clear(); }
    void SetNewRequestCallback(NewRequestCallback callback);
    void SetCancelCallback(CancelCallback callback);
    // Hands the id to the cancel callback, when one is set; nothing else.
    void CancelDownload(int32_t requestId) const;

    // localRoot + "/" + basePath + "/" + file. std::logic_error while no local
    // root is set; std::invalid_argument for a base path or name that would
    // leave the local root (absolute, or with a ".." segment): both come from
    // downloaded catalogues.
    std::string GetWebLocalPath(const std::string& basePath, const std::string& file) const;
    // localPath := GetWebLocalPath(basePath, file), also when the file is
    // missing; true when a file is there.
    bool IsWebAssetDownloaded(const std::string& basePath, const std::string& file,
                              std::string& localPath) const;

    void SetLocalRoot(std::string localRoot) { _localRoot = std::move(localRoot); }
    const std::string& GetLocalRoot() const { return _localRoot; }

private:
    std::string _localRoot;
    int32_t _nextRequestId = 1;
    CancelCallback _cancelCallback;
    NewRequestCallback _newRequestCallback;
    std::shared_ptr<WebAssetRequestList> _pendingRequests = std::make_shared<WebAssetRequestList>();
};
