/*
 * Turns a dotted module name into a script path, asks the file system for the size, rents a buffer
 * at least that long and fills it, decoding the packaged form in place. Each load first gives back
 * the buffers of earlier loads, so a returned span is good only until the next Load, Update,
 * ReturnLuaLoaderBuffer or the loader's end.
 */
#include "game/LuaLoader.h"

#include <algorithm>

#include "core/AppPath.h"
#include "core/Log.h"
#include "core/LuaNative.h"
#include "core/OrvelUtils.h"
#include "core/Singleton.h"
#include "files/FileSystem.h"
#include "files/FileUtils.h"
#include "files/dev/RemoteDebugUtils.h"

namespace {

// A developer's plain copy in the override folder wins over the packaged one.
bool HasOverrideCopy(const std::string& name) {
    if (!RemoteDebugUtils::bRemoteDebugEnabled()) return false;
    return Framework::FileUtils::IsFileExists(AppPath::persistentDataPath() +
                                              "/RemoteDebug/StreamingAssets/LuaScripts/Lua/" +
                                              name + ".lua");
}

}  // namespace

LuaLoader::~LuaLoader() {
    ReturnLuaLoaderBuffer();
}

std::optional<std::span<const uint8_t>> LuaLoader::Load(bool useCompiled, std::string& filepath,
                                                        int32_t& length) {
    ReturnLuaLoaderBuffer();
    std::string name = filepath;
    std::replace(name.begin(), name.end(), '.', '/');
    // Leaves before filepath is rewritten, so the caller still holds the plain module name to try
    // elsewhere.
    if (OrvelUtils::EnableScriptDebugger && filepath == kScriptDebuggerModule) {
        length = 0;
        return std::nullopt;
    }
    filepath = "Lua/" + name + ".lua";

    const bool plain = !useCompiled || HasOverrideCopy(name);
    const std::string file = "LuaScripts/Lua/" + name + (plain ? ".lua" : ".lua.bytes");
    const auto fileSystem = Singleton<Framework::FileSystem>::Instance();
    // An empty target with size 0 only asks for the length; a negative answer means failure, while
    // 0 is a valid empty script.
    const int32_t expected = fileSystem->ReadAllBytes(file, {}, 0, 0);
    if (expected < 0) {
        Common::Log::Error("failed to get lua file length. " + file);
        length = 0;
        return std::nullopt;
    }

    // Kept on the stack before the read, so a read that throws still hands
    // the buffer back to the pool.
    m_LuaLoaderBuffers.push_back(SharedBytePool::Shared().Rent(static_cast<std::size_t>(expected)));
    SharedBytePool::Buffer& buffer = m_LuaLoaderBuffers.back();
    const int32_t read = fileSystem->ReadAllBytes(file, buffer, 0, expected);
    // A short read leaves the rented buffer in the list, and the next return hands it back.
    if (read != expected) {
        Common::Log::ErrorFormat("failed to read lua file. {0} length={1}, readed={2}", file,
                                 expected, read);
        length = 0;
        return std::nullopt;
    }
    // Decodes only the file's own bytes, as the rented buffer can be longer and its tail holds no
    // script data.
    if (!plain) LuaNative::DecodeBytes(file.c_str(), buffer.data(), expected);
    length = expected;
    return std::span<const uint8_t>(buffer.data(), buffer.size());
}

void LuaLoader::ReturnLuaLoaderBuffer() {
    while (!m_LuaLoaderBuffers.empty()) {
        SharedBytePool::Shared().Return(std::move(m_LuaLoaderBuffers.back()));
        m_LuaLoaderBuffers.pop_back();
    }
}
