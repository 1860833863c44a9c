/*
 * Keeps a current state and a normalised time for each layer, and logs the play and trigger calls
 * made on it. States are stored and looked up by the hash of their name, so the string calls hash
 * first and share the integer path. AddState has to build the layers and states before Play can
 * change anything. Both Play overloads end in PlayOn, the one place where a play moves a layer.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/addressables/Crc32.h"

namespace Orvel {

// The checksum's bits are reread as signed, so values from 0x80000000 up come out negative. A
// negative hash is therefore an ordinary one.
int32_t Animator::StringToHash(std::string_view name) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    return static_cast<int32_t>(
        AddressableAssets::Crc32(std::span<const uint8_t>(bytes, name.size())));
}

void Animator::Play(std::string_view stateName, int32_t layer, float normalizedTime) {
    Play(StringToHash(stateName), layer, normalizedTime);
}

void Animator::Play(int32_t stateNameHash, int32_t layer, float normalizedTime) {
    // Logged before the checks, so plays with an unknown layer or state are recorded too.
    plays_.push_back({stateNameHash, layer, normalizedTime});
    if (layer >= 0) {
        if (layer < layerCount())
            PlayOn(layers_[static_cast<size_t>(layer)], stateNameHash, normalizedTime);
        return;
    }
    // Hash 0 has to be handled before the search below, which would look for a state with that
    // hash instead of taking each layer's current one.
    if (stateNameHash == 0) {
        for (Layer& each : layers_) PlayOn(each, 0, normalizedTime);
        return;
    }
    const auto first = std::find_if(layers_.begin(), layers_.end(), [&](const Layer& each) {
        return IndexOf(each, stateNameHash) >= 0;
    });
    if (first != layers_.end()) PlayOn(*first, stateNameHash, normalizedTime);
}

// Changing state rewinds to 0 first, then a finite time overrides that. With A current at 0.4,
// playing A at minus infinity leaves 0.4, playing B at minus infinity gives 0, and playing B at
// 0.25 gives 0.25.
void Animator::PlayOn(Layer& layer, int32_t stateHash, float normalizedTime) {
    const int32_t index = stateHash == 0 ? layer.current : IndexOf(layer, stateHash);
    if (index < 0) return;
    if (index != layer.current) {
        layer.current = index;
        layer.normalizedTime = 0.0f;
    }
    if (std::isfinite(normalizedTime)) layer.normalizedTime = normalizedTime;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layer) const {
    const Layer* at = LayerAt(layer);
    if (at == nullptr || at->current < 0) return {};
    const State& state = at->states[static_cast<size_t>(at->current)];
    // The stand-in has no sub-state machines: a state's path is its name.
    return {state.hash, state.hash, state.tagHash, at->normalizedTime};
}

bool Animator::HasState(int32_t layer, int32_t stateHash) const {
    const Layer* at = LayerAt(layer);
    return at != nullptr && IndexOf(*at, stateHash) >= 0;
}

void Animator::SetTrigger(std::string_view name) {
    triggerCalls_.push_back({std::string(name), true});
    // A set trigger is held once, however often it is set; the log above still gets every call.
    if (!IsTriggerSet(name)) setTriggers_.emplace_back(name);
}

void Animator::ResetTrigger(std::string_view name) {
    triggerCalls_.push_back({std::string(name), false});
    std::erase(setTriggers_, name);
}

bool Animator::IsTriggerSet(std::string_view name) const {
    return std::find(setTriggers_.begin(), setTriggers_.end(), name) != setTriggers_.end();
}

void Animator::AddState(int32_t layer, std::string_view name, std::string_view tag) {
    if (layer < 0) return;
    // Adding to layer 2 of an empty animator makes layers 0, 1 and 2; the first two stay without
    // states, with current at -1.
    if (layer >= layerCount()) layers_.resize(static_cast<size_t>(layer) + 1);
    Layer& at = layers_[static_cast<size_t>(layer)];
    const int32_t hash = StringToHash(name);
    // Adding a name again changes nothing, so the first tag stays.
    if (IndexOf(at, hash) >= 0) return;
    at.states.push_back({hash, tag.empty() ? 0 : StringToHash(tag)});
    if (at.current < 0) at.current = static_cast<int32_t>(at.states.size()) - 1;
}

bool Animator::SetCurrentState(int32_t layer, std::string_view name) {
    if (layer < 0 || layer >= layerCount()) return false;
    Layer& at = layers_[static_cast<size_t>(layer)];
    const int32_t index = IndexOf(at, StringToHash(name));
    if (index < 0) return false;
    // Unlike Play, this is not logged, and it rewinds even a state that is already current.
    at.current = index;
    at.normalizedTime = 0.0f;
    return true;
}

const Animator::Layer* Animator::LayerAt(int32_t layer) const {
    if (layer < 0 || layer >= layerCount()) return nullptr;
    return &layers_[static_cast<size_t>(layer)];
}

int32_t Animator::IndexOf(const Layer& layer, int32_t stateHash) const {
    const auto found = std::find_if(layer.states.begin(), layer.states.end(),
                                    [stateHash](const State& s) { return s.hash == stateHash; });
    if (found == layer.states.end()) return -1;
    return static_cast<int32_t>(found - layer.states.begin());
}

}  // namespace Orvel
