/*
 * Packs crash-report data into parameter tables and hands each one to NativeAgentManager under the
 * crash module's name. The public methods build the table and Send adds the module, so the key
 * names used here are what the receiving side sees. Absent optionals become null values and stack
 * frames become nested tables.
 */
#include "sdk/core/ZDRFirebaseCrashReport.h"

#include <utility>

#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/bridge/ParamTable.h"
#include "sdk/core/Module.h"
#include "sdk/core/NativeMethod.h"

namespace Zendri::SDK {

namespace {

using Method = NativeMethod::FirebaseCrash;

void Send(const char* method, ParamTable params) {
    NativeAgentManager::CallNative(Module::ZDRFirebaseCrash, method, std::move(params));
}

// Keeps a missing text apart from an empty one: nullopt becomes a null value, while "" stays a
// string.
ParamValue OrNull(std::optional<std::string> text) {
    return text ? ParamValue(std::move(*text)) : ParamValue();
}

ParamTable FrameTable(const ZDRFIRStackFrame& frame) {
    return ParamTable{{"className", frame.className},
                      {"methodName", frame.methodName},
                      {"fileName", frame.fileName},
                      {"lineNumber", frame.lineNumber}};
}

}  // namespace

void ZDRFirebaseCrashReport::setCustomValue(const std::string& key, const std::string& value) {
    Send(Method::setCustomValue, ParamTable{{"key", key}, {"value", value}});
}

void ZDRFirebaseCrashReport::recordException(std::optional<std::string> exceptionName,
                                             std::optional<std::string> exceptionReason,
                                             const std::vector<ZDRFIRStackFrame>& stackTrace) {
    // The frames keep the order of stackTrace. With no frames the "stackTrace" key is still sent,
    // holding an empty list.
    ParamList frames;
    frames.reserve(stackTrace.size());
    for (const ZDRFIRStackFrame& frame : stackTrace) frames.emplace_back(FrameTable(frame));
    Send(Method::recordException, ParamTable{{"name", OrNull(std::move(exceptionName))},
                                             {"reason", OrNull(std::move(exceptionReason))},
                                             {"stackTrace", std::move(frames)}});
}

void ZDRFirebaseCrashReport::Log(const std::string& msg) {
    // An empty message ends here, before a request is built; setCustomValue has no such test and
    // forwards empty texts.
    if (msg.empty()) return;
    Send(Method::log, ParamTable{{"msg", msg}});
}

void ZDRFirebaseCrashReport::SetUserID(const std::string& userID) {
    if (userID.empty()) return;
    Send(Method::setUserID, ParamTable{{"userID", userID}});
}

}  // namespace Zendri::SDK
