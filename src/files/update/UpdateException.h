#pragma once
// The failure a hot-update step hands to the scripts, its codes, and the step
// names the scripts record their progress with.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>

enum class GameUpdateSteps : int32_t {
    None = 0,
    DownloadPatch = 1,
    VerifyPatchMd5AndSize = 2,
    UncompressPatchZip = 3,
    GenerateFilesToMerge = 4,
    CopyMergedFilesToHotfix = 5,
    Complete = 6,
};

// "CopyMergedFilesToHotfix" for 5; a value outside the list gives its number.
std::string GameUpdateStepName(GameUpdateSteps step);
bool IsKnownGameUpdateStep(int64_t value);

enum class UpdateExceptionCode : int32_t {
    None = 0,
    HttpRequestError = 1,
    GetUpdateInfoFailed = 2,
    DownloadedZipMd5Error = 3,
    DownloadedZipSizeError = 4,
    DiskSpaceNotEnough = 5,
    UnZipPatchError = 6,
    UpdateFileMD5Error = 7,
    OriginFileNotFound = 8,
    BsdiffApplyFailed = 9,
    RestoreMergeHotfixSkipped = 10,
    Fatal = 11,
    Other = 12,
};

std::string UpdateExceptionCodeName(UpdateExceptionCode code);

class UpdateException : public std::runtime_error {
public:
    UpdateException(UpdateExceptionCode code, const std::string& message)
        : std::runtime_error(message), errorCode(code) {}

    UpdateExceptionCode errorCode;
};

// Whether an I/O failure means the disk (or the user's quota) is full.
bool IsDiskFull(const std::error_code& code);

// The failure's type as a reader of the log knows it ("std::system_error").
std::string ExceptionTypeName(const std::exception& error);
// The failure as the update log records it: its type, then its message
// ("std::system_error: cannot write ...").
std::string FullDescription(const std::exception& error);

// Runs file work; an I/O failure reporting a full disk leaves it as
// DiskSpaceNotEnough with the failure's description, others pass unchanged.
template <class F>
decltype(auto) MapDiskFull(F&& work) {
    try {
        return work();
    } catch (const std::system_error& e) {
        if (!IsDiskFull(e.code())) throw;
        throw UpdateException(UpdateExceptionCode::DiskSpaceNotEnough, FullDescription(e));
    }
}
