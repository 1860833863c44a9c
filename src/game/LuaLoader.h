#pragma once
// The script loader: maps a required module name to a script file of the
// file system, reads it into a buffer rented from the shared pool, has an
// encoded script decoded in place and hands buffer and length to the binding
// layer. The buffers go back to the pool at the next load or the next frame,
// when the binding layer has compiled their chunks. Main thread only.
//
//     LuaLoader loader;
//     std::string name = "ui.panel";      // becomes the chunk name "Lua/ui/panel.lua"
//     int32_t length = 0;
//     auto bytes = loader.Load(true, name, length);   // reads LuaScripts/Lua/ui/panel.lua.bytes
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/SharedBytePool.h"

class LuaLoader {
public:
    // The native part of the optional script debugger, left to the other
    // searchers while the debugger is switched on.
    static constexpr const char* kScriptDebuggerModule = "emmy_core";

    LuaLoader() = default;
    LuaLoader(const LuaLoader&) = delete;
    LuaLoader& operator=(const LuaLoader&) = delete;
    ~LuaLoader();

    // The chunk's bytes (the buffer may be longer than `length`), or nothing
    // with `length` 0 when this loader does not have the module. `filepath`
    // comes in as the module name and leaves as the chunk name. A file that
    // the file system cannot resolve throws, as its reads do.
    std::optional<std::span<const uint8_t>> Load(bool useCompiled, std::string& filepath,
                                                 int32_t& length);
    void ReturnLuaLoaderBuffer();
    void Update() { ReturnLuaLoaderBuffer(); }

    // Buffers rented since the last return.
    std::size_t RentedCount() const { return m_LuaLoaderBuffers.size(); }

private:
    std::vector<SharedBytePool::Buffer> m_LuaLoaderBuffers;
};
