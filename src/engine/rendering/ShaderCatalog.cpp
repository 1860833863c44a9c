/*
 * Shader loads run in two steps: LoadShaderAsync only queues a handle, and CompletePending later
 * resolves the queued handles against the registered addresses and runs their callbacks. One
 * shared state holds the addresses, the queue and the loads not yet released. Release takes a
 * handle off the live list but not off the queue, so a load released early still completes.
 * Materials made for passes are tracked in a list of their own, which Reset leaves alone.
 */
#include "engine/rendering/ShaderCatalog.h"

#include <map>
#include <optional>
#include <utility>

namespace Orvel {

namespace {

struct CatalogState {
    // Address -> shader name; an empty optional loads nothing.
    std::map<std::string, std::optional<std::string>, std::less<>> content;
    std::vector<ShaderLoadHandle> pending;
    std::vector<ShaderLoadHandle> live;
    int32_t started = 0;
    bool held = false;
};

CatalogState& State() {
    static CatalogState state;
    return state;
}

std::vector<Ref<Material>>& HiddenMaterials() {
    static std::vector<Ref<Material>> materials;
    return materials;
}

}  // namespace

void ShaderLoad::Completed(std::function<void()> callback) {
    if (!callback) return;
    if (done_) {
        callback();
        return;
    }
    completed_.push_back(std::move(callback));
}

void ShaderCatalog::RegisterAddress(std::string address, std::string shaderName) {
    State().content[std::move(address)] = std::move(shaderName);
}

void ShaderCatalog::RegisterEmptyAddress(std::string address) {
    State().content[std::move(address)] = std::nullopt;
}

ShaderLoadHandle ShaderCatalog::LoadShaderAsync(std::string_view address) {
    CatalogState& s = State();
    auto load = std::make_shared<ShaderLoad>();
    load->address_.assign(address);
    ++s.started;
    s.pending.push_back(load);
    s.live.push_back(load);
    return load;
}

void ShaderCatalog::Release(const ShaderLoadHandle& handle) {
    if (!handle || handle->released_) return;
    handle->released_ = true;
    std::erase(State().live, handle);
}

void ShaderCatalog::CompletePending() {
    CatalogState& s = State();
    if (s.held || s.pending.empty()) return;
    std::vector<ShaderLoadHandle> due;
    // The queue is emptied before any callback runs, so a load started by a callback waits for the
    // next call instead of growing the list being walked.
    due.swap(s.pending);
    for (const ShaderLoadHandle& load : due) {
        auto it = s.content.find(load->address_);
        if (it != s.content.end() && it->second) load->shader_ = Shader::Register(*it->second);
        load->done_ = true;
        // done_ is already set here, so a callback that calls Completed on the same load runs its
        // new callback at once, and the moved list stays unchanged during the walk.
        auto callbacks = std::move(load->completed_);
        load->completed_.clear();
        for (auto& callback : callbacks) callback();
    }
}

void ShaderCatalog::SetHeld(bool held) {
    State().held = held;
}
int32_t ShaderCatalog::startedCount() {
    return State().started;
}
int32_t ShaderCatalog::liveCount() {
    return static_cast<int32_t>(State().live.size());
}
void ShaderCatalog::Reset() {
    State() = CatalogState{};
}

Material* CreateEngineMaterial(const Shader& shader) {
    Material* material = Material::Create(shader.name(), shader.name());
    auto& hidden = HiddenMaterials();
    // Entries whose material is gone are swept at each creation, so the list does not grow with
    // every material ever made.
    std::erase_if(hidden, [](const Ref<Material>& held) { return held.IsNull(); });
    hidden.emplace_back(material);
    return material;
}

bool IsEngineMaterial(const Material* material) {
    if (!material) return false;
    for (const Ref<Material>& held : HiddenMaterials())
        if (held.Get() == material) return true;
    return false;
}

}  // namespace Orvel
