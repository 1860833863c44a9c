#pragma once
// HTTP operations for the scripts as task objects: a download straight into
// a file, resumable from a byte offset, and the size of a remote file. Each
// returns an unstarted CSTab whose one result table reaches the scripts
// through onCSReturn whatever the outcome; cancelling the task aborts its
// request. The scripts own the policy (retries, digests, where files go).
//
//     Download table: "result" (bool), "webRequestResult" (the request's
//     result code, absent when the request was never made), "exception"
//     (the error text, only when the operation failed with an error).
//     Size table: "isSuccess" (bool), "size" (on success: "Content-Length",
//     0 when missing), "webRequestResult" (on failure), "exception".
//
// Main thread only: the bodies run as asynchronous routines of the frame loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "native/LuaRef.h"

class CSTab;

class TabHttp {
public:
    TabHttp() = delete;

    // Gives a new empty table of the script environment that asked for the
    // task: the result tables belong to the scripts.
    using TableMaker = std::function<Lua::Table()>;
    // Called with the size of the file so far, in bytes.
    using ProgressCallback = std::function<void(uint64_t bytes)>;

    // GETs url into savePath. startOffset 0 replaces the file; otherwise the
    // request asks for "Range: bytes=<startOffset>-" and appends to the file,
    // or starts it over when the server sends the whole body instead (any
    // answer but 206). Progress is reported right after the send and then
    // every progressInterval milliseconds of game time while the request
    // runs, to onProgress (when set) and to the task's script through
    // onCSNotify; a negative interval fails the task. timeout below 1: none.
    // The file is only written once a successful answer starts to arrive (an
    // error page is never written into it); bytes received before a failure
    // or a cancel stay, so a later call can resume from the file's size. A
    // fresh download that fails before that removes the file that was there,
    // so the file's size never counts an older file's bytes.
    static std::shared_ptr<CSTab> TabDownloadFile(TableMaker makeTable, std::string url,
                                                  std::string savePath, ProgressCallback onProgress,
                                                  uint64_t startOffset = 0,
                                                  int32_t progressInterval = 500,
                                                  int32_t timeout = 0);

    // HEADs url and reads its "Content-Length". Connection errors, HTTP error
    // statuses and answers that could not be processed fail; so does a
    // "Content-Length" that is not a decimal number (under "exception").
    static std::shared_ptr<CSTab> TabGetFileSize(TableMaker makeTable, std::string url);
};
