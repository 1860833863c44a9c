/*
 * Puts the toolbox's functions and listener types into a script environment. The one public
 * function hands the same environment to three local binders, for string search, scroll rectangles
 * and the recycling list, and then to the registration functions of the action, common helper and
 * conversion bindings. Nothing is kept here: the results live in the environment passed in.
 */
#include "core/toolbox/ScriptBindings.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/EngineObjectBinding.h"
#include "core/EventBinding.h"
#include "core/actions/ScriptBindings.h"
#include "core/toolbox/CommonHelperBindings.h"
#include "core/toolbox/ConversionBindings.h"
#include "core/toolbox/ScrollListenerUtils.h"
#include "core/toolbox/StringUtils.h"
#include "engine/ui/ScrollRect.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"
#include "ui/scroll/CustomScroll.h"
#include "ui/scroll/CustomScrollRect.h"

namespace {

using Framework::StringUtils;

// ok, score = FuzzySearch(pattern, content);
// ok, score, matches, count = FuzzySearch(pattern, content, maxMatches), the
// matches a table of maxMatches positions (0 for the first character), of
// which the first count are used.
void BindStringUtils(Lua::Env& env) {
    using Short = bool (*)(std::string_view, std::string_view, int32_t&);
    using Long = bool (*)(std::string_view, std::string_view, int32_t, int32_t&,
                          std::vector<int32_t>&, int32_t&);
    // Both overloads go under one script name. Each cast picks one of them, since the bare address
    // of an overloaded function is ambiguous; an overload with another signature needs its own
    // alias and its own line here.
    Lua::Class<StringUtils>(env, "Framework.StringUtils")
        .staticFunction("FuzzySearch", static_cast<Short>(&StringUtils::FuzzySearch))
        .staticFunction("FuzzySearch", static_cast<Long>(&StringUtils::FuzzySearch));
}

// Host.Utils.AddScrollListener(rect, fn) -> listener, and the other scroll
// rectangle adapters; the listener is a Host.Utils.Vector2Listener that only
// goes back to RemoveScrollListener.
void BindScrollListeners(Lua::Env& env) {
    using Utils::Vector2Listener;
    using ForCustom =
        std::shared_ptr<Vector2Listener> (*)(CustomScrollRect*, Lua::ListenerFunction);
    using ForEngine =
        std::shared_ptr<Vector2Listener> (*)(Orvel::ScrollRect*, Lua::ListenerFunction);
    // Registered without members, so to scripts the listener is only a handle. It is held by
    // shared_ptr, so a handle stays valid after the event has dropped its own share.
    Lua::Class<Vector2Listener>(env, "Utils.Vector2Listener");
    // Only AddScrollListener is overloaded, by widget type, and so only it needs the casts.
    env.Bind("Host.Utils.AddScrollListener", static_cast<ForCustom>(&Utils::AddScrollListener))
        .Bind("Host.Utils.AddScrollListener", static_cast<ForEngine>(&Utils::AddScrollListener))
        .Bind("Host.Utils.RemoveScrollListener", &Utils::RemoveScrollListener)
        .Bind("Host.Utils.ClearScrollListener", &Utils::ClearScrollListener)
        .Bind("Host.Utils.AddPullDownReleaseListener", &Utils::AddPullDownReleaseListener)
        .Bind("Host.Utils.AddPullUpReleaseListener", &Utils::AddPullUpReleaseListener)
        .Bind("Host.Utils.ClearPullDownReleaseListener", &Utils::ClearPullDownReleaseListener)
        .Bind("Host.Utils.ClearPullUpReleaseListener", &Utils::ClearPullUpReleaseListener);
}

// Host.Utils.AddHeadIndexListener(list, fn) -> listener, and the other adapters
// of the recycling list's events.
void BindListListeners(Lua::Env& env) {
    // ListListener and IndexListener are different instantiations of ScriptEventListener, so each
    // needs its own registration.
    Lua::Class<Utils::ListListener>(env, "Utils.ListListener");
    Lua::Class<Utils::IndexListener>(env, "Utils.IndexListener");
    // The reveal-end event gets no clearing function, unlike the two index events.
    env.Bind("Host.Utils.AddScrollListAnimEndListener", &Utils::AddScrollListAnimEndListener)
        .Bind("Host.Utils.AddHeadIndexListener", &Utils::AddHeadIndexListener)
        .Bind("Host.Utils.AddTailIndexChangeListener", &Utils::AddTailIndexChangeListener)
        .Bind("Host.Utils.ClearHeadIndexChangeListener", &Utils::ClearHeadIndexChangeListener)
        .Bind("Host.Utils.ClearTailIndexChangeListener", &Utils::ClearTailIndexChangeListener);
}

}  // namespace

// A new group of toolbox bindings has to be called from here to reach the scripts.
void RegisterToolboxBindings(Lua::Env& env) {
    BindStringUtils(env);
    BindScrollListeners(env);
    BindListListeners(env);
    RegisterActionBindings(env);
    BindCommonHelper(env);
    BindConversionUtils(env);
}
