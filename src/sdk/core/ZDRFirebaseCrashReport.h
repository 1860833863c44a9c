#pragma once
// The platform SDK's crash-report module: custom keys, non-fatal exception
// records with their stack frames, breadcrumb lines and the user id of the
// crash-reporting service. Every operation is one request on the
// callback-key transport; nothing is kept here. Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Zendri::SDK {

// One frame of a reported exception.
struct ZDRFIRStackFrame {
    std::string className;
    std::string methodName;
    std::string fileName;
    int32_t lineNumber = 0;
};

class ZDRFirebaseCrashReport {
public:
    ZDRFirebaseCrashReport() = delete;

    static void setCustomValue(const std::string& key, const std::string& value);
    // A missing name or reason goes as null.
    static void recordException(std::optional<std::string> exceptionName,
                                std::optional<std::string> exceptionReason,
                                const std::vector<ZDRFIRStackFrame>& stackTrace);
    // Empty lines and ids are not sent.
    static void Log(const std::string& msg);
    static void SetUserID(const std::string& userID);
};

}  // namespace Zendri::SDK
