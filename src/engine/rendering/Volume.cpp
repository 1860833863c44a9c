/*
 * Keeps a volume profile for each camera and a default for the rest. Entries are keyed by the
 * camera's address and also carry a Ref, which tells whether the camera is still the same one.
 * Profiles are shared, so one handed out by stack outlives a later SetStack or Reset.
 */
#include "engine/rendering/Volume.h"

#include <utility>

namespace Orvel {

namespace {

struct VolumeState {
    std::map<const Camera*, std::pair<Ref<Camera>, std::shared_ptr<const VolumeProfile>>> stacks;
    std::shared_ptr<const VolumeProfile> fallback;
};

VolumeState& State() {
    static VolumeState state;
    return state;
}

}  // namespace

void VolumeManager::SetStack(const Camera* camera, std::shared_ptr<const VolumeProfile> profile) {
    if (!camera) return;
    // The const is cast away only to build the Ref.
    State().stacks[camera] = {const_cast<Camera*>(camera), std::move(profile)};
}

void VolumeManager::SetDefaultStack(std::shared_ptr<const VolumeProfile> profile) {
    State().fallback = std::move(profile);
}

std::shared_ptr<const VolumeProfile> VolumeManager::stack(const Camera* camera) {
    auto& stacks = State().stacks;
    auto it = stacks.find(camera);
    // An entry of a destroyed camera does not pass to one made at its address.
    if (it == stacks.end() || it->second.first.Get() != camera) return State().fallback;
    return it->second.second;
}

void VolumeManager::Reset() {
    State() = VolumeState{};
}

}  // namespace Orvel
