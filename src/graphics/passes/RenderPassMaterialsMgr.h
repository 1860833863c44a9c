#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Singleton.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/rendering/ShaderCatalog.h"

// The materials of the render passes, made from shaders loaded by address
// and kept by address: each address is loaded once (a failed one stays
// empty) until the manager's teardown. Main thread only.
class RenderPassMaterialsMgr : public Singleton<RenderPassMaterialsMgr> {
public:
    using MaterialCallback = std::function<void(Orvel::Material*)>;

    enum class CacheState { NotRequested, Loading, Cached };

    // The cached material (null for an address that failed), or null after
    // starting its load when none is pending yet.
    Orvel::Material* GetOrCreateMaterial(const std::string& address);
    // Ends with the address's material or null: the cached entry, else the
    // pending load's result, else a new load's. `done` may be empty.
    void CreateMaterialAsync(const std::string& address, MaterialCallback done);

    void UnInit() override;

    CacheState StateOf(std::string_view address) const;
    size_t cachedCount() const { return m_MaterialList.size(); }
    size_t loadingCount() const { return m_MaterialLoadingTasks.size(); }
    size_t asyncHandleCount() const { return m_AsyncHandles.size(); }

private:
    struct PendingLoad {
        Orvel::ShaderLoadHandle handle;
        std::vector<MaterialCallback> waiters;
    };

    void OnLoaded(const std::string& address, const std::shared_ptr<PendingLoad>& pending);
    Orvel::Material* Store(const std::string& address, Orvel::Shader* shader);

    // Null entries: addresses whose load failed.
    std::map<std::string, Orvel::Ref<Orvel::Material>, std::less<>> m_MaterialList;
    std::map<std::string, std::shared_ptr<PendingLoad>, std::less<>> m_MaterialLoadingTasks;
    std::vector<Orvel::ShaderLoadHandle> m_AsyncHandles;
    // Counts teardowns: a load begun before one finds its manager purged.
    uint64_t generation_ = 0;
};
