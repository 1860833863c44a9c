#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/render/CommandBuffer.h"
#include "engine/rendering/RenderingData.h"
#include "engine/rendering/ScriptableRenderContext.h"
#include "engine/rendering/ScriptableRenderer.h"

// What the scripts hold of the pipeline's objects. The pipeline lends its
// command buffers and render contexts for one hook only: once the hook
// returns the loan is revoked, and a script that kept the object gets a
// script error instead of reaching a buffer the pool has handed on.

class ScriptCommandBuffer {
public:
    // A buffer of the script's own, kept while the script holds it.
    explicit ScriptCommandBuffer(std::string name = {})
        : owned_(std::make_shared<Orvel::CommandBuffer>(std::move(name))) {}
    // A buffer lent for one hook.
    static std::shared_ptr<ScriptCommandBuffer> Lend(Orvel::CommandBuffer& buffer) {
        auto lent = std::make_shared<ScriptCommandBuffer>();
        lent->owned_.reset();
        lent->lent_ = &buffer;
        return lent;
    }
    void Revoke() { lent_ = nullptr; }

    // Throws std::logic_error once a lent buffer's hook has returned.
    Orvel::CommandBuffer& Get() const {
        if (owned_) return *owned_;
        if (!lent_) throw std::logic_error("the command buffer was used after its render hook");
        return *lent_;
    }

private:
    std::shared_ptr<Orvel::CommandBuffer> owned_;
    Orvel::CommandBuffer* lent_ = nullptr;
};

class ScriptRenderContext {
public:
    explicit ScriptRenderContext(Orvel::ScriptableRenderContext& context) : context_(&context) {}
    void Revoke() { context_ = nullptr; }
    Orvel::ScriptableRenderContext& Get() const {
        if (!context_) throw std::logic_error("the render context was used after its render hook");
        return *context_;
    }

private:
    Orvel::ScriptableRenderContext* context_;
};

// A renderer asset, held weakly: one that is gone reads as an error.
class ScriptRenderer {
public:
    explicit ScriptRenderer(std::weak_ptr<Orvel::ScriptableRenderer> renderer)
        : renderer_(std::move(renderer)) {}
    std::shared_ptr<Orvel::ScriptableRenderer> Get() const {
        auto renderer = renderer_.lock();
        if (!renderer) throw std::logic_error("the renderer is gone");
        return renderer;
    }

private:
    std::weak_ptr<Orvel::ScriptableRenderer> renderer_;
};

// Revokes a loan when the hook that made it ends, however it ends.
template <class T>
class LoanScope {
public:
    explicit LoanScope(std::shared_ptr<T> loan) : loan_(std::move(loan)) {}
    ~LoanScope() { loan_->Revoke(); }
    LoanScope(const LoanScope&) = delete;
    LoanScope& operator=(const LoanScope&) = delete;
    const std::shared_ptr<T>& get() const { return loan_; }

private:
    std::shared_ptr<T> loan_;
};
