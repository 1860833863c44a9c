// Feeds arbitrary answer texts to both SDK answer receivers, as the platform
// side would post them: "NativeCallbackManager" with records on the keys
// answers are likely to name, and "SDK2OrvelManager" with live sessions. A
// broken answer may raise an error (the engine logs those) but must not crash,
// leak, or leave the registries inconsistent. The bridge's JSON must also
// write whatever it read in a form that reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "engine/Debug.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/bridge/OrvelAgent.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/bridge/SDKLog.h"

namespace {

using namespace Zendri::SDK;

constexpr int32_t kKeys[] = {0, 1, 101, 205, 1900};
constexpr int64_t kSessions = 4;

struct Harness {
    Harness() {
        Orvel::Debug::SetOutputEnabled(false);
        // The log paths format and mask every answer: keep them in the run.
        Log::SDKLog::SetLogEnabled(true);
        NativeAgentManager& registry = NativeAgentManager::Instance();
        OrvelAgent::Instance();
        for (int32_t key : kKeys) {
            registry.AddNativeCallback(
                key, MakeCallMethodInfo<bool, int32_t, std::string, double>(
                         [](const ParamTable* info, bool& flag, int32_t& number, std::string& text,
                            double& real) {
                             flag = ReadFlag(Field(info, "isSuccess"));
                             number = ReadInt(Field(info, "code"));
                             text = ReadText(Field(info, "name"));
                             real = ReadDouble(Field(info, "ratio"));
                         },
                         [](bool, int32_t, std::string, double) {}));
        }
    }

    // Sessions come and go with the answers; give every run the same ones,
    // with a once-only record beside the listeners.
    void Arm() {
        OrvelAgent& agent = OrvelAgent::Instance();
        for (int64_t session = 0; session < kSessions; ++session)
            agent.Register(session, [](const ParamTable* args) {
                if (args) (void)TextForm(ParamValue(*args));
            });
        auto once = MakeCallMethodInfoA([] {});
        AddOnceCallback(101, once);
    }
};

Harness& TheHarness() {
    static Harness harness;
    return harness;
}

// Written text reads back; once a double such as -0 or 100 has settled into
// the integer its digits read as, writing and reading again changes nothing.
std::string Rewritten(const std::string& text) {
    ParamValue value;
    std::string error;
    if (!BridgeJson::TryRead(text, value, error)) std::abort();
    return BridgeJson::Write(value);
}

void CheckRoundTrip(const std::string& text) {
    ParamValue first;
    std::string error;
    if (!BridgeJson::TryRead(text, first, error)) return;
    const std::string settled = Rewritten(BridgeJson::Write(first));
    if (Rewritten(settled) != settled) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Harness& harness = TheHarness();
    harness.Arm();
    const std::string text(reinterpret_cast<const char*>(data), size);
    NativeAgentManager& registry = NativeAgentManager::Instance();
    // No script runs here, so every error is one of the bridge's own.
    try {
        registry.GetCallbackManager()->NativeCallback(text);
    } catch (const std::exception&) {
    }
    try {
        OrvelAgent::Instance().GetCallbackManager()->SDK2Orvel(text);
    } catch (const std::exception&) {
    }
    // The once-only records run at most once each; the listeners stay.
    if (registry.CallbackCount(205) != 1) std::abort();
    (void)Log::SDKLog::MaskedText(text);
    CheckRoundTrip(text);
    // Keep the once-only records from piling up across runs.
    registry.RemoveNativeCallback(101);
    registry.AddNativeCallback(101, MakeCallMethodInfoA([] {}));
    return 0;
}
