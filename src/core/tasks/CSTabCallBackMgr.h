#pragma once
// The four callbacks of the scripts' task class, read once from the first task
// table that has them and shared by every task: every task table answers
// these names with the same functions. Emptied when the singletons are purged,
// so the next script environment's functions are read afresh. Main thread only.
#include <optional>

#include "core/Singleton.h"
#include "native/LuaRef.h"

class CSTabCallBackMgr : public Singleton<CSTabCallBackMgr> {
public:
    CSTabCallBackMgr() = default;

    // The cached function of that name; else the field of that name read from
    // `table` (its class methods seen through its metatable) and cached, also
    // when it is missing, so a later table is asked again. Nothing without a
    // cached function and without a table.
    std::optional<Lua::Function> onCSReturn(const Lua::Table& table);
    std::optional<Lua::Function> onCSStop(const Lua::Table& table);
    std::optional<Lua::Function> onCSNotify(const Lua::Table& table);
    std::optional<Lua::Function> printCSTabError(const Lua::Table& table);

    void UnInit() override;

    // Process-wide, not per instance.
    static inline std::optional<Lua::Function> _onCSReturn;
    static inline std::optional<Lua::Function> _onCSStop;
    static inline std::optional<Lua::Function> _onCSNotify;
    static inline std::optional<Lua::Function> _printCSTabError;

private:
    static std::optional<Lua::Function> Lookup(std::optional<Lua::Function>& cache,
                                               const Lua::Table& table, const char* name);
};
