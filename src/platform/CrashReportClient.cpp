/*
 * Records what the host tells the crash-reporting client and plays back a chosen result for its
 * dependency check. The setters and getters work on one shared state without a lock, so they
 * belong to a single thread. Only the check leaves that thread, and it takes copies of its answer
 * and failure along.
 */
#include "platform/CrashReportClient.h"

#include <stdexcept>
#include <utility>

namespace Platform {

namespace {

struct ClientState {
    // The optionals tell "never set" apart from a value, so a test can distinguish a switch turned
    // off from one not touched.
    std::optional<CrashReportClient::LogLevel> logLevel;
    bool hasDefaultInstance = false;
    std::optional<bool> uncaughtAsFatal;
    std::optional<bool> collectionEnabled;
    int32_t dependencyChecks = 0;
    CrashReportClient::DependencyStatus answer = CrashReportClient::DependencyStatus::Available;
    // When set, this wins over the answer above and makes the check throw.
    std::optional<std::string> failure;
};

ClientState& State() {
    static ClientState state;
    return state;
}

}  // namespace

const char* CrashReportClient::StatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableUpdateRequired:
            return "UnavailableUpdateRequired";
        // Shares the return below with values outside the enumeration, so the function gives a
        // valid text for any input.
        case DependencyStatus::UnavailableOther:
            break;
    }
    return "UnavailableOther";
}

void CrashReportClient::SetLogLevel(LogLevel level) {
    State().logLevel = level;
}

Orvel::Task<CrashReportClient::DependencyStatus> CrashReportClient::CheckAndFixDependenciesAsync() {
    ClientState& state = State();
    // Counted before the work is handed over, so a check that fails is counted too.
    ++state.dependencyChecks;
    // The worker gets copies: the state belongs to the main thread. The
    // awaiter is named because g++ 12 destroys a capturing lambda temporary
    // inside a co_await operand twice.
    auto check = Orvel::RunOnWorker([answer = state.answer, failure = state.failure] {
        // Thrown inside the worker's function; the co_await below passes the failure on to whoever
        // awaits the task.
        if (failure) throw std::runtime_error(*failure);
        return answer;
    });
    co_return co_await check;
}

void CrashReportClient::DefaultInstance() {
    // Calling this again changes nothing; the flag stays set until ResetForTests.
    State().hasDefaultInstance = true;
}

void CrashReportClient::SetReportUncaughtExceptionsAsFatal(bool fatal) {
    State().uncaughtAsFatal = fatal;
}

void CrashReportClient::SetCollectionEnabled(bool enabled) {
    State().collectionEnabled = enabled;
}

std::optional<CrashReportClient::LogLevel> CrashReportClient::CurrentLogLevel() {
    return State().logLevel;
}

bool CrashReportClient::HasDefaultInstance() {
    return State().hasDefaultInstance;
}

std::optional<bool> CrashReportClient::ReportsUncaughtExceptionsAsFatal() {
    return State().uncaughtAsFatal;
}

std::optional<bool> CrashReportClient::IsCollectionEnabled() {
    return State().collectionEnabled;
}

int32_t CrashReportClient::DependencyChecks() {
    return State().dependencyChecks;
}

void CrashReportClient::SetDependencyStatus(DependencyStatus status) {
    State().answer = status;
}

void CrashReportClient::SetDependencyCheckFailure(std::optional<std::string> message) {
    // Passing std::nullopt removes the failure, and later checks give the stored status again.
    State().failure = std::move(message);
}

void CrashReportClient::ResetForTests() {
    // Assigning a fresh object also resets fields added later. A check whose worker already has
    // its copies still finishes with the old result.
    State() = ClientState{};
}

}  // namespace Platform
