#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace Orvel {

// Thrown by an awaited task operation whose token was cancelled.
class OperationCanceledException : public std::runtime_error {
public:
    OperationCanceledException() : std::runtime_error("The operation was canceled.") {}
};

namespace detail {
class CancellationState;
}

// A reaction registered on a token; Dispose() takes it back before it runs.
// Letting the registration go out of scope leaves the reaction registered.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    void Dispose();

private:
    friend class CancellationToken;
    CancellationRegistration(std::weak_ptr<detail::CancellationState> state, uint64_t id)
        : state_(std::move(state)), id_(id) {}

    std::weak_ptr<detail::CancellationState> state_;
    uint64_t id_ = 0;
};

// The observing side of a CancellationSource. A default token is never
// cancelled. Safe to use from any thread.
class CancellationToken {
public:
    CancellationToken() = default;
    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const;
    bool CanBeCanceled() const { return state_ != nullptr; }
    void ThrowIfCancellationRequested() const {
        if (IsCancellationRequested()) throw OperationCanceledException();
    }
    // The reaction runs synchronously inside Cancel(), in registration order,
    // on the thread that cancels; on an already cancelled token it runs at
    // once, here. An exception (std::exception) from a reaction is logged and
    // the other reactions still run.
    CancellationRegistration Register(std::function<void()> reaction) const;

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state)
        : state_(std::move(state)) {}

    std::shared_ptr<detail::CancellationState> state_;
};

// Copies share one cancellation state.
class CancellationSource {
public:
    CancellationSource();

    // Only the first call runs the reactions.
    void Cancel();
    bool IsCancellationRequested() const;
    CancellationToken Token() const { return CancellationToken(state_); }

private:
    std::shared_ptr<detail::CancellationState> state_;
};

}  // namespace Orvel
