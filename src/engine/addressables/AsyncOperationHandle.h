#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/addressables/ResourceLocation.h"

namespace Orvel {
class GameObject;
}

namespace Orvel::AddressableAssets {

enum class AsyncOperationStatus { None = 0, Succeeded = 1, Failed = 2 };

// Failures of catalog operations (a handle's OperationException holds one).
class OperationException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// No location answers the key (for the requested type).
class InvalidKeyException : public OperationException {
public:
    using OperationException::OperationException;
};
// A provider failed to load a location: a bundle that cannot be opened,
// downloaded or read, an entry missing from its bundle, an undecodable asset.
class ProviderException : public OperationException {
public:
    ProviderException(const std::string& message, std::shared_ptr<ResourceLocation> location)
        : OperationException(message), location_(std::move(location)) {}
    // The location that failed (may be null).
    const std::shared_ptr<ResourceLocation>& Location() const { return location_; }

private:
    std::shared_ptr<ResourceLocation> location_;
};
// A bundle that had to be downloaded could not be.
class RemoteProviderException : public ProviderException {
public:
    using ProviderException::ProviderException;
};

// A scene the catalog loaded. Compares equal when it names the same load.
class SceneInstance {
public:
    SceneInstance() = default;
    // The scene while it is loaded; null before, after its unload, and for
    // the empty instance of a failed load.
    Scene* GetScene() const;
    bool IsValid() const { return GetScene() != nullptr; }
    bool operator==(const SceneInstance& other) const { return id_ == other.id_; }

private:
    friend class AddressablesImpl;
    friend class Addressables;
    SceneInstance(Scene* scene, uint64_t id) : scene_(scene), id_(id) {}
    Scene* scene_ = nullptr;
    uint64_t id_ = 0;
};

class ResourceLocator;

namespace detail {

// What an operation produced: assets (one, or one per location of a list),
// a scene, or a locator. Objects are held weakly: the engine owns them.
struct OperationResult {
    std::vector<Ref<Object>> objects;
    SceneInstance scene;
    std::shared_ptr<ResourceLocator> locator;
};

// One reference-counted catalog operation; shared by every handle to it.
// Main thread only. Public for the handle templates; use the handles.
class OperationCore {
public:
    virtual ~OperationCore() = default;

    AsyncOperationStatus status = AsyncOperationStatus::None;
    bool done = false;
    bool destroyed = false;  // released to 0: no handle to it is valid any more
    int32_t refCount = 1;
    std::exception_ptr exception;
    OperationResult result;
    std::string debugName;  // "<kind>, <key>": what the uninitialise log names
    std::vector<std::function<void()>> completed;

    // Completes the operation now (see AsyncOperationHandle::WaitForCompletion).
    virtual void WaitForCompletion() = 0;
    // Runs `callback` when the operation completes, at once when it already has.
    void AddCompleted(std::function<void()> callback);
    // Settles the operation and runs the completed callbacks, once.
    void Complete(AsyncOperationStatus status, std::exception_ptr error = nullptr);
};

template <class T>
struct ResultOf {
    static_assert(std::is_base_of_v<Object, T>, "a handle's result is an engine object type");
    using Type = T*;
    static T* Get(const OperationResult& r) {
        if (r.objects.empty()) return nullptr;
        return dynamic_cast<T*>(r.objects.front().Get());
    }
};
template <>
struct ResultOf<void> {
    using Type = Object*;
    static Object* Get(const OperationResult& r) {
        return r.objects.empty() ? nullptr : r.objects.front().Get();
    }
};
template <class T>
struct ResultOf<std::vector<T*>> {
    using Type = std::vector<T*>;
    static std::vector<T*> Get(const OperationResult& r) {
        std::vector<T*> out;
        out.reserve(r.objects.size());
        for (const auto& obj : r.objects) out.push_back(dynamic_cast<T*>(obj.Get()));
        return out;
    }
};
template <>
struct ResultOf<SceneInstance> {
    using Type = SceneInstance;
    static SceneInstance Get(const OperationResult& r) { return r.scene; }
};
template <>
struct ResultOf<ResourceLocator> {
    using Type = std::shared_ptr<ResourceLocator>;
    static std::shared_ptr<ResourceLocator> Get(const OperationResult& r) { return r.locator; }
};

void AwaitOperation(std::shared_ptr<OperationCore> op, std::coroutine_handle<> frame);

}  // namespace detail

// A handle to one catalog operation. Copies refer to the same operation; the
// catalog counts references per operation, not per handle: every load call
// takes one and every Release gives one back. T is the result type:
//   an engine object type (Sprite, GameObject, Texture2D, ...): Result() is a T*
//   std::vector<T*>: a list load, one entry per asset (null once destroyed)
//   SceneInstance: scene loads and unloads
//   ResourceLocator: the catalog's initialisation
//   void (AsyncOperationHandle<>): any of them, untyped
// A default handle is invalid. Main thread only.
template <class T = void>
class AsyncOperationHandle {
public:
    using ResultType = typename detail::ResultOf<T>::Type;

    AsyncOperationHandle() = default;
    explicit AsyncOperationHandle(std::shared_ptr<detail::OperationCore> op) : op_(std::move(op)) {}
    // Typed handles convert to the untyped one.
    template <class U>
    requires std::is_void_v<T> &&
        (!std::is_void_v<U>)AsyncOperationHandle(const AsyncOperationHandle<U>& other)
        : op_(other.Core()) {}

    // Untyped to typed (no check of the result's type: a wrong T reads null).
    template <class U>
    AsyncOperationHandle<U> Convert() const {
        return AsyncOperationHandle<U>(op_);
    }

    // False for a default handle and once the operation was released to 0.
    bool IsValid() const { return op_ && !op_->destroyed; }
    AsyncOperationStatus Status() const {
        return IsValid() ? op_->status : AsyncOperationStatus::None;
    }
    bool IsDone() const { return IsValid() && op_->done; }
    float PercentComplete() const { return IsDone() ? 1.0f : 0.0f; }
    // The result once succeeded; null / empty otherwise.
    ResultType Result() const {
        if (!IsValid() || op_->status != AsyncOperationStatus::Succeeded) return ResultType{};
        return detail::ResultOf<T>::Get(op_->result);
    }
    // Why the operation failed (an OperationException or derived); null otherwise.
    std::exception_ptr OperationException() const { return IsValid() ? op_->exception : nullptr; }
    // The failure's message; empty when there is none.
    std::string OperationExceptionText() const;
    // The operation's references; 0 for an invalid handle.
    int32_t ReferenceCount() const { return IsValid() ? op_->refCount : 0; }
    // "<kind>, <key>", for logs.
    std::string DebugName() const { return op_ ? op_->debugName : std::string{}; }

    // Adds a callback run when the operation completes (successfully or not),
    // at once when it already has. Exceptions from the callback propagate.
    // Ignored on an invalid handle.
    void Completed(std::function<void(AsyncOperationHandle<T>)> callback) const {
        if (!IsValid()) return;
        op_->AddCompleted([self = *this, callback = std::move(callback)] { callback(self); });
    }

    // Completes the operation before returning, without running frames:
    // bundles are opened synchronously. A load that needs a download returns
    // at once still running (it cannot finish without frames; another
    // holder of the operation may be waiting for it). Scene loads and
    // unloads need frames too: for them this changes nothing. Returns Result().
    ResultType WaitForCompletion() const {
        if (IsValid() && !op_->done) op_->WaitForCompletion();
        return Result();
    }

    // `co_await handle` in an Orvel::Task: resumes on the main thread, in the
    // routine phase of a frame after completion (at once when already done),
    // with Result(). A failure does not throw: check Status().
    struct Awaiter {
        std::shared_ptr<detail::OperationCore> op;
        AsyncOperationHandle<T> self;
        bool await_ready() const noexcept { return !self.IsValid() || op->done; }
        void await_suspend(std::coroutine_handle<> frame) const {
            detail::AwaitOperation(op, frame);
        }
        ResultType await_resume() const { return self.Result(); }
    };
    Awaiter operator co_await() const { return {op_, *this}; }

    // Same operation.
    template <class U>
    bool operator==(const AsyncOperationHandle<U>& other) const {
        return op_ == other.Core();
    }

    const std::shared_ptr<detail::OperationCore>& Core() const { return op_; }

private:
    std::shared_ptr<detail::OperationCore> op_;
};

// The message of an exception_ptr holding a std::exception; empty for null.
std::string ExceptionText(const std::exception_ptr& error);

template <class T>
std::string AsyncOperationHandle<T>::OperationExceptionText() const {
    return ExceptionText(OperationException());
}

}  // namespace Orvel::AddressableAssets
