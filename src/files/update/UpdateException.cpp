/*
 * Turns step and code values into names, and exceptions into log text. Both name functions index a
 * table through NameOf, so each table must follow the order of its enum. StepRunner and
 * MapDiskFull use IsDiskFull to pick out a full disk and FullDescription to word the resulting
 * error.
 */
#include "files/update/UpdateException.h"

#include <cxxabi.h>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <typeinfo>

namespace {

// The position is the enum value, so entry 5 must be CopyMergedFilesToHotfix. Too few entries for
// the stated size still compile and leave empty names at the end.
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

// Takes 64 bits so that a value is judged before it is narrowed: 4294967297 is refused here, but
// cut to 32 bits it would pass as 1, DownloadPatch.
bool IsKnownGameUpdateStep(int64_t value) {
    return value >= 0 && static_cast<std::size_t>(value) < kStepNames.size();
}

std::string UpdateExceptionCodeName(UpdateExceptionCode code) {
    return NameOf(kCodeNames, static_cast<int32_t>(code));
}

// An error number has meaning only within its category, so the errno values are compared only for
// the two categories that carry them.
bool IsDiskFull(const std::error_code& code) {
    if (code.category() != std::generic_category() && code.category() != std::system_category())
        return false;
    return code.value() == ENOSPC || code.value() == EDQUOT;
}

std::string ExceptionTypeName(const std::exception& error) {
    // typeid on a reference to a polymorphic type gives the dynamic type, so an error caught as
    // std::exception is still named by its real class.
    const char* mangled = typeid(error).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. If it
    // fails, the mangled name is used.
    const std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string type = status == 0 && name ? name.get() : mangled;
    // The library's inline ABI namespace says nothing to a reader of the log.
    for (std::size_t at; (at = type.find("__cxx11::")) != std::string::npos;) type.erase(at, 9);
    return type;
}

std::string FullDescription(const std::exception& error) {
    return ExceptionTypeName(error) + ": " + error.what();
}
