/*
 * Turns shader addresses into cached materials. A request is answered from the cache, joins a
 * pending load, or starts one; when the load ends, OnLoaded stores the material and then calls the
 * waiters. Teardown raises a generation number, by which loads still under way recognise that
 * their result is no longer wanted.
 */
#include "graphics/passes/RenderPassMaterialsMgr.h"

#include <utility>

#include "core/Log.h"

using Orvel::Material;

Material* RenderPassMaterialsMgr::GetOrCreateMaterial(const std::string& address) {
    auto cached = m_MaterialList.find(address);
    if (cached != m_MaterialList.end()) return cached->second.Get();
    // The empty callback just starts the load. This call returns null regardless, and a later one
    // finds the cached entry.
    if (!m_MaterialLoadingTasks.contains(address)) CreateMaterialAsync(address, {});
    return nullptr;
}

void RenderPassMaterialsMgr::CreateMaterialAsync(const std::string& address,
                                                 MaterialCallback done) {
    auto cached = m_MaterialList.find(address);
    if (cached != m_MaterialList.end()) {
        // A cached address calls back at once, before this method returns, so callers must be
        // ready for that.
        if (done) done(cached->second.Get());
        return;
    }
    auto loading = m_MaterialLoadingTasks.find(address);
    if (loading != m_MaterialLoadingTasks.end()) {
        if (done) loading->second->waiters.push_back(std::move(done));
        return;
    }
    auto pending = std::make_shared<PendingLoad>();
    if (done) pending->waiters.push_back(std::move(done));
    pending->handle = Orvel::ShaderCatalog::LoadShaderAsync(address);
    // Entered before Completed is attached, so that a completion finds its entry to erase.
    m_MaterialLoadingTasks.emplace(address, pending);
    std::weak_ptr<ISingleton> self = weak_from_this();
    const uint64_t generation = generation_;
    pending->handle->Completed([self, generation, address, pending] {
        auto alive = std::static_pointer_cast<RenderPassMaterialsMgr>(self.lock());
        // A load begun at generation 0 that ends after one UnInit compares 0 with 1 and is
        // dropped, even if the same manager object is still alive.
        if (alive && alive->generation_ == generation) {
            alive->OnLoaded(address, pending);
            return;
        }
        // The manager was torn down (or replaced) while this loaded: keep
        // nothing, make nothing, and let the load go.
        Orvel::ShaderCatalog::Release(pending->handle);
        auto waiters = std::move(pending->waiters);
        for (auto& waiter : waiters) waiter(nullptr);
    });
}

void RenderPassMaterialsMgr::OnLoaded(const std::string& address,
                                      const std::shared_ptr<PendingLoad>& pending) {
    auto loading = m_MaterialLoadingTasks.find(address);
    if (loading != m_MaterialLoadingTasks.end() && loading->second == pending)
        m_MaterialLoadingTasks.erase(loading);
    // Kept for failed loads too, as UnInit releases every handle in this list.
    m_AsyncHandles.push_back(pending->handle);
    Material* result = Store(address, pending->handle->Result());
    // The cache is already filled here, so a waiter that asks for the same address again gets the
    // stored answer and starts no second load.
    auto waiters = std::move(pending->waiters);
    for (auto& waiter : waiters) waiter(result);
}

Material* RenderPassMaterialsMgr::Store(const std::string& address, Orvel::Shader* shader) {
    auto cached = m_MaterialList.find(address);
    if (cached != m_MaterialList.end()) return cached->second.Get();
    if (!shader) {
        // The null entry marks the failure, so later requests answer null without loading or
        // logging again.
        m_MaterialList.emplace(address, nullptr);
        Common::Log::Error("failed to create material " + address);
        return nullptr;
    }
    Material* material = Orvel::CreateEngineMaterial(*shader);
    m_MaterialList.emplace(address, material);
    return material;
}

void RenderPassMaterialsMgr::UnInit() {
    Singleton<RenderPassMaterialsMgr>::UnInit();
    // Raised before anything is let go, so pending loads no longer match.
    ++generation_;
    for (auto& [address, material] : m_MaterialList)
        if (Material* m = material.Get()) Orvel::Object::Destroy(m);
    m_MaterialList.clear();
    // The shaders are released after the materials made from them are destroyed.
    for (const auto& handle : m_AsyncHandles) Orvel::ShaderCatalog::Release(handle);
    m_AsyncHandles.clear();
    // The loads still pending go on; each finds the teardown when it ends
    // and lets itself go. Forgetting them here makes the next request load
    // again instead of waiting for a result that will not be kept.
    m_MaterialLoadingTasks.clear();
}

RenderPassMaterialsMgr::CacheState RenderPassMaterialsMgr::StateOf(std::string_view address) const {
    // A failed address counts as Cached, because its null entry is in the map.
    if (m_MaterialList.find(address) != m_MaterialList.end()) return CacheState::Cached;
    if (m_MaterialLoadingTasks.find(address) != m_MaterialLoadingTasks.end())
        return CacheState::Loading;
    return CacheState::NotRequested;
}
