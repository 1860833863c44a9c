#pragma once
// Stand-in for the crash-reporting client library that the game links on the
// device. The host reaches it through four operations: its own log level, an
// asynchronous check (and repair) of what it depends on, its default
// application instance, and its two collection switches. The stand-in keeps
// what it was told so that tests can read it, and gives the dependency check
// the answer a test chose. Main thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Task.h"

namespace Platform {

class CrashReportClient {
public:
    enum class LogLevel : int32_t { Verbose, Debug, Info, Warning, Error, Assert };

    enum class DependencyStatus : int32_t {
        Available,
        UnavailableDisabled,
        UnavailableInvalid,
        UnavailableMissing,
        UnavailablePermission,
        UnavailableUpdating,
        UnavailableUpdateRequired,
        UnavailableOther,
    };

    CrashReportClient() = delete;

    // The status's own name ("Available", "UnavailableMissing", ...).
    static const char* StatusName(DependencyStatus status);

    static void SetLogLevel(LogLevel level);
    // Runs off the main thread, as the library does, and resumes its awaiter
    // on the main thread in a later frame. Fails with the failure a test set.
    static Orvel::Task<DependencyStatus> CheckAndFixDependenciesAsync();
    // The library's default application instance, made on first use.
    static void DefaultInstance();
    static void SetReportUncaughtExceptionsAsFatal(bool fatal);
    static void SetCollectionEnabled(bool enabled);

    // What the client was told; nothing while it was not told.
    static std::optional<LogLevel> CurrentLogLevel();
    static bool HasDefaultInstance();
    static std::optional<bool> ReportsUncaughtExceptionsAsFatal();
    static std::optional<bool> IsCollectionEnabled();
    static int32_t DependencyChecks();

    // The answer of the checks started from now on: a status (Available at
    // start), or a failure with this message when one is set.
    static void SetDependencyStatus(DependencyStatus status);
    static void SetDependencyCheckFailure(std::optional<std::string> message);
    // Everything back to its start.
    static void ResetForTests();
};

}  // namespace Platform
