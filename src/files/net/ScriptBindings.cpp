// Host.TabHttp: the two HTTP tasks. The callback client HttpRequest has no
// binding of its own; the scripts reach it through the toolbox's shortcuts.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/tasks/CSTab.h"
#include "files/ScriptBindings.h"
#include "files/net/TabHttp.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace {

TabHttp::ProgressCallback FromScript(std::optional<Lua::Function> fn) {
    if (!fn) return nullptr;
    // Shared: copies of the callback must not make new references.
    return [shared = std::make_shared<const Lua::Function>(std::move(*fn))](uint64_t bytes) {
        shared->Call(bytes);
    };
}

}  // namespace

void RegisterNetBindings(Lua::Env& env) {
    const TabHttp::TableMaker tables = env.TableMaker();
    Lua::Class<TabHttp>(env, "TabHttp")
        .staticFunction(
            "TabDownloadFile",
            [tables](const std::string& url, const std::string& savePath,
                     std::optional<Lua::Function> onProgress, std::optional<uint64_t> startOffset,
                     std::optional<int32_t> progressInterval, std::optional<int32_t> timeout) {
                return TabHttp::TabDownloadFile(
                    tables, url, savePath, FromScript(std::move(onProgress)),
                    startOffset.value_or(0), progressInterval.value_or(500), timeout.value_or(0));
            })
        .staticFunction("TabGetFileSize", [tables](const std::string& url) {
            return TabHttp::TabGetFileSize(tables, url);
        });
}
