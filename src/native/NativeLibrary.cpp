/*
 * Keeps the library's process-wide state behind plain functions: the open script states by handle,
 * the log callback, the script codec and the package reader. Each lives in a function-local
 * static, built on first use. The registry is guarded by its mutex, the callback is an atomic
 * pointer, and codec and reader are handed out as shared pointers. Calls that need a codec or a
 * package folder answer a negative code until one has been set.
 */
#include "native/NativeLibrary.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "native/FrameProfiler.h"
#include "native/PackageReader.h"
#include "native/ScriptCodec.h"

namespace Native {
namespace {

constexpr int32_t kLogDebug = 0;
constexpr int32_t kLogWarning = 1;
constexpr int32_t kLogError = 2;

constexpr int32_t kNoScriptKey = -1;
constexpr int32_t kBadCodecArguments = -2;

// Handles are ids into this map rather than pointers, so a handle used after
// quit finds nothing instead of freed memory.
struct StateRegistry {
    std::mutex mutex;
    std::unordered_map<StateHandle, lua_State*> states;
    // Incremented before use, so the first handle is 1 and 0 stays free to mean none. Numbers are
    // not returned on quit, so an old handle does not come to name a newer state.
    StateHandle lastHandle = 0;
};

StateRegistry& States() {
    static StateRegistry registry;
    return registry;
}

std::atomic<LogCallback>& LogSink() {
    static std::atomic<LogCallback> sink{nullptr};
    return sink;
}

// Set once at start-up and read from loader threads: readers take a share of
// the current value so a late replacement never frees one in use.
template <class T>
class SharedSetting {
public:
    // The pointer is copied under the lock, but the caller uses the object after the lock is gone.
    // Its share keeps the object alive even if Set replaces it meanwhile.
    std::shared_ptr<const T> Get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void Set(std::shared_ptr<const T> value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const T> value_;
};

SharedSetting<ScriptCodec>& Codec() {
    static SharedSetting<ScriptCodec> codec;
    return codec;
}

SharedSetting<PackageReader>& Package() {
    static SharedSetting<PackageReader> package;
    return package;
}

void Log(int32_t level, const std::string& text) {
    LogFromNative(level, text.c_str());
}

// Arguments are checked before the key, so a bad call answers kBadCodecArguments even when no key
// is set. A null buffer passes only with length 0. Encoding and decoding both come here, which
// relies on Apply undoing itself when run a second time with the same key.
int32_t ApplyCodec(uint8_t* buffer, int32_t length) {
    if (length < 0 || (buffer == nullptr && length > 0)) return kBadCodecArguments;
    // Held in a local for the whole pass, so a SetScriptKey on another thread cannot free the
    // codec halfway through a buffer.
    const auto codec = Codec().Get();
    if (!codec) {
        Log(kLogError, "script codec: no script key set");
        return kNoScriptKey;
    }
    codec->Apply(buffer, static_cast<std::size_t>(length));
    return 0;
}

}  // namespace

StateHandle InitNativeState(lua_State* L) {
    StateRegistry& registry = States();
    StateHandle handle = 0;
    {
        std::lock_guard lock(registry.mutex);
        // Copied out under the lock: once it is released, another thread may already have advanced
        // lastHandle.
        handle = ++registry.lastHandle;
        registry.states.emplace(handle, L);
    }
    Log(kLogDebug, "native state " + std::to_string(handle) + " opened");
    return handle;
}

void OnApplicationQuit(StateHandle state) {
    StateRegistry& registry = States();
    lua_State* L = nullptr;
    {
        std::lock_guard lock(registry.mutex);
        const auto it = registry.states.find(state);
        if (it == registry.states.end()) {
            Log(kLogWarning, "OnApplicationQuit: unknown native state " + std::to_string(state));
            return;
        }
        // Taken before the erase, which invalidates the iterator. It is null for a handle that was
        // made without a script state.
        L = it->second;
        registry.states.erase(it);
    }
    // The script state's address may be reused by a later state; it must not
    // inherit this one's monitor.
    if (L != nullptr) ForgetScriptProfilerState(L);
    Log(kLogDebug, "native state " + std::to_string(state) + " closed");
}

lua_State* ScriptStateOf(StateHandle state) {
    StateRegistry& registry = States();
    std::lock_guard lock(registry.mutex);
    const auto it = registry.states.find(state);
    return it == registry.states.end() ? nullptr : it->second;
}

void InitHostDelegate(LogCallback callback) {
    LogSink().store(callback);
}

void LogFromNative(int32_t level, const char* text) {
    // Loaded once, so the null check and the call see the same pointer even if InitHostDelegate
    // swaps it in between.
    const LogCallback callback = LogSink().load();
    if (callback != nullptr && text != nullptr) callback(level, text);
}

// An empty key removes the codec, after which HasScriptKey is false and ApplyCodec answers
// kNoScriptKey. The new codec is built before Set takes its lock, so readers do not wait for the
// key derivation.
void SetScriptKey(const std::string& key) {
    if (key.empty()) {
        Codec().Set(nullptr);
        return;
    }
    Codec().Set(std::make_shared<const ScriptCodec>(ScriptCodec::DeriveKey(key)));
}

bool HasScriptKey() {
    return Codec().Get() != nullptr;
}

// The name is not part of the encoding: a renamed script still decodes.
int32_t DecodeBytes(const char* /*fileName*/, uint8_t* buffer, int32_t length) {
    return ApplyCodec(buffer, length);
}

int32_t EncodeBytes(const char* /*fileName*/, uint8_t* buffer, int32_t length) {
    return ApplyCodec(buffer, length);
}

// The folder is not checked here; a missing one shows up as a failure of the individual reads.
void SetPackageRoot(const std::string& folder) {
    Package().Set(std::make_shared<const PackageReader>(folder));
}

std::string GetPackageRoot() {
    const auto package = Package().Get();
    return package ? package->Root().string() : std::string{};
}

int32_t ReadPackageFile(const char* name, uint8_t* buffer, int32_t offset, int32_t count) {
    const auto package = Package().Get();
    if (!package) return PackageReader::kBadArguments;
    // A null name becomes an empty one, which the reader's name check refuses like any other bad
    // name.
    const std::string_view logicalName = name != nullptr ? name : "";
    const int32_t result = package->Read(logicalName, buffer, offset, count);
    // Only a refused name is logged; the other failures reach the caller through the negative code
    // alone.
    if (result == PackageReader::kRefused) {
        Log(kLogWarning, "ReadPackageFile: refused name \"" + std::string(logicalName) + "\"");
    }
    return result;
}

}  // namespace Native
