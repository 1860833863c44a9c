/*
 * Sources and tokens share one state through a shared_ptr, while a registration holds it weakly. A
 * reaction waits in the state's list until Remove drops it by id or a cancel copies the list and
 * runs it. One mutex guards the list and the id counter and orders registering against cancelling,
 * so a reaction is either in the list the cancel copies or run by Register itself.
 */
#include "engine/CancellationToken.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Debug.h"

namespace Orvel {

namespace detail {

class CancellationState {
public:
    struct Reaction {
        uint64_t id;
        std::function<void()> run;
        std::atomic<bool> disposed{false};
    };

    bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }

    // Null when the token is already cancelled: the caller runs the reaction.
    uint64_t Add(std::function<void()>& reaction) {
        std::lock_guard lock(mutex_);
        // Checked under the lock, so no reaction slips in after Cancel() has copied the list. The
        // reaction has not been moved from yet, so the caller can still run it. Ids start at 1,
        // which leaves 0 free for this answer.
        if (cancelled()) return 0;
        auto entry = std::make_shared<Reaction>();
        entry->id = ++lastId_;
        entry->run = std::move(reaction);
        reactions_.push_back(std::move(entry));
        return lastId_;
    }

    void Remove(uint64_t id) {
        std::lock_guard lock(mutex_);
        // The flag reaches a Cancel() that already runs from its own copy of the list, where the
        // erase alone would stop nothing.
        for (auto& r : reactions_)
            if (r->id == id) r->disposed = true;
        std::erase_if(reactions_, [id](const auto& r) { return r->id == id; });
    }

    void Cancel() {
        std::vector<std::shared_ptr<Reaction>> reactions;
        {
            std::lock_guard lock(mutex_);
            // A second call returns at once, even while the first is still running reactions.
            if (cancelled()) return;
            cancelled_.store(true, std::memory_order_release);
            // Kept registered while they run, so that a reaction can still
            // dispose one that has not run yet.
            reactions = reactions_;
        }
        // Outside the lock: a reaction may register, dispose or cancel.
        for (auto& r : reactions)
            if (!r->disposed) Run(r->run);
        std::lock_guard lock(mutex_);
        // The local copy is released after the lock, so captures it still holds are not destroyed
        // under the mutex.
        reactions_.clear();
    }

    static void Run(const std::function<void()>& reaction) {
        try {
            reaction();
        } catch (const std::exception& e) {
            Debug::LogError(std::string("Exception in a cancellation reaction: ") + e.what());
        }
    }

private:
    std::mutex mutex_;
    std::atomic<bool> cancelled_{false};
    std::vector<std::shared_ptr<Reaction>> reactions_;
    uint64_t lastId_ = 0;
};

}  // namespace detail

void CancellationRegistration::Dispose() {
    if (auto state = state_.lock()) state->Remove(id_);
    state_.reset();
}

bool CancellationToken::IsCancellationRequested() const {
    return state_ && state_->cancelled();
}

CancellationRegistration CancellationToken::Register(std::function<void()> reaction) const {
    if (!reaction) throw std::invalid_argument("CancellationToken::Register: no reaction given");
    if (!state_) return {};
    const uint64_t id = state_->Add(reaction);
    if (id == 0) {
        detail::CancellationState::Run(reaction);
        return {};
    }
    return CancellationRegistration(state_, id);
}

CancellationSource::CancellationSource() : state_(std::make_shared<detail::CancellationState>()) {}

void CancellationSource::Cancel() {
    state_->Cancel();
}

bool CancellationSource::IsCancellationRequested() const {
    return state_->cancelled();
}

}  // namespace Orvel
