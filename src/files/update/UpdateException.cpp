#include "files/update/UpdateException.h"

#include <array>
#include <cerrno>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 7> kStepNames = {"None",
                                                        "DownloadPatch",
                                                        "VerifyPatchMd5AndSize",
                                                        "UncompressPatchZip",
                                                        "GenerateFilesToMerge",
                                                        "CopyMergedFilesToHotfix",
                                                        "Complete"};

constexpr std::array<std::string_view, 13> kCodeNames = {"None",
                                                         "HttpRequestError",
                                                         "GetUpdateInfoFailed",
                                                         "DownloadedZipMd5Error",
                                                         "DownloadedZipSizeError",
                                                         "DiskSpaceNotEnough",
                                                         "UnZipPatchError",
                                                         "UpdateFileMD5Error",
                                                         "OriginFileNotFound",
                                                         "BsdiffApplyFailed",
                                                         "RestoreMergeHotfixSkipped",
                                                         "Fatal",
                                                         "Other"};

template <std::size_t N>
std::string NameOf(const std::array<std::string_view, N>& names, int32_t value) {
    if (value < 0 || static_cast<std::size_t>(value) >= N) return std::to_string(value);
    return std::string(names[static_cast<std::size_t>(value)]);
}

}  // namespace

std::string GameUpdateStepName(GameUpdateSteps step) {
    return NameOf(kStepNames, static_cast<int32_t>(step));
}

bool IsKnownGameUpdateStep(int64_t value) {
    return value >= 0 && static_cast<std::size_t>(value) < kStepNames.size();
}

std::string UpdateExceptionCodeName(UpdateExceptionCode code) {
    return NameOf(kCodeNames, static_cast<int32_t>(code));
}

bool IsDiskFull(const std::error_code& code) {
    if (code.category() != std::generic_category() && code.category() != std::system_category())
        return false;
    return code.value() == ENOSPC || code.value() == EDQUOT;
}
