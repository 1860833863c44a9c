#include "core/toolbox/ScriptBindings.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/actions/ScriptBindings.h"
#include "core/toolbox/StringUtils.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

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
    Lua::Class<StringUtils>(env, "Framework.StringUtils")
        .staticFunction("FuzzySearch", static_cast<Short>(&StringUtils::FuzzySearch))
        .staticFunction("FuzzySearch", static_cast<Long>(&StringUtils::FuzzySearch));
}

}  // namespace

void RegisterToolboxBindings(Lua::Env& env) {
    BindStringUtils(env);
    RegisterActionBindings(env);
}
