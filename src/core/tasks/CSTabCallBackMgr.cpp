/*
 * Each of the four getters pairs one static slot with one field name and leaves the work to
 * Lookup, which fills an empty slot and otherwise ignores the table. UnInit empties all four slots
 * together.
 */
#include "core/tasks/CSTabCallBackMgr.h"

std::optional<Lua::Function> CSTabCallBackMgr::onCSReturn(const Lua::Table& table) {
    return Lookup(_onCSReturn, table, "onCSReturn");
}

std::optional<Lua::Function> CSTabCallBackMgr::onCSStop(const Lua::Table& table) {
    return Lookup(_onCSStop, table, "onCSStop");
}

std::optional<Lua::Function> CSTabCallBackMgr::onCSNotify(const Lua::Table& table) {
    return Lookup(_onCSNotify, table, "onCSNotify");
}

std::optional<Lua::Function> CSTabCallBackMgr::printCSTabError(const Lua::Table& table) {
    return Lookup(_printCSTabError, table, "printCSTabError");
}

void CSTabCallBackMgr::UnInit() {
    _onCSReturn.reset();
    _onCSStop.reset();
    _onCSNotify.reset();
    _printCSTabError.reset();
}

std::optional<Lua::Function> CSTabCallBackMgr::Lookup(std::optional<Lua::Function>& cache,
                                                      const Lua::Table& table, const char* name) {
    // A nil table is never indexed: with an empty slot the caller gets an empty optional.
    if (cache || table.IsNil()) return cache;
    cache = table.Get<std::optional<Lua::Function>>(name);
    return cache;
}
