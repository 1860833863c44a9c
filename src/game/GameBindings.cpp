#include "game/GameBindings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "core/EngineObjectBinding.h"
#include "core/gameFlowObject.h"
#include "game/DebugConsoleUtils.h"
#include "native/LuaClass.h"

namespace {

// The loader as the scripts call it: the chunk's text (or nil), the chunk
// name and the length.
std::tuple<std::optional<std::string>, std::string, int32_t> CustomLoader(gameFlowObject& self,
                                                                          std::string filepath) {
    int32_t length = 0;
    const auto bytes = self.CustomLoader(filepath, length);
    std::optional<std::string> text;
    if (bytes) text.emplace(reinterpret_cast<const char*>(bytes->data()), length);
    return {std::move(text), std::move(filepath), length};
}

}  // namespace

void RegisterGameBindings(Lua::Env& env) {
    // The native handle and the purge flag are the host's to change.
    Lua::Class<gameFlowObject>(env, "gameFlowObject")
        .staticProperty("Instance", [] { return gameFlowObject::Instance; })
        .property("nativeState",
                  [](const gameFlowObject& self) { return static_cast<int64_t>(self.nativeState); })
        .property("_IsPurged", [](const gameFlowObject& self) { return self._IsPurged; })
        .property("testMode", &gameFlowObject::testMode)
        .method("CustomLoader", &CustomLoader)
        .method("QuitWhenCompile", &gameFlowObject::QuitWhenCompile)
        .method("GotoUpdateScene", &gameFlowObject::GotoUpdateScene)
        .method("OnEscKeyDown", &gameFlowObject::OnEscKeyDown);
    env.Bind("Host.Utils.EnableDebugConsole", &Utils::EnableDebugConsole);
}
