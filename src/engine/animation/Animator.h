#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Behaviour.h"

namespace Orvel {

// What a layer of an animator is playing.
struct AnimatorStateInfo {
    int32_t fullPathHash = 0;
    int32_t shortNameHash = 0;
    int32_t tagHash = 0;  // 0 for an untagged state
    float normalizedTime = 0.0f;
};

// The state-machine animator, headless: layers of named (optionally tagged)
// states with a current state each. Nothing is animated; what the callers ask
// for (plays, triggers) is recorded for tests to read.
class Animator : public Behaviour {
public:
    // Hash 0 names no state: played, it means the layer's current state.
    static int32_t StringToHash(std::string_view name);

    // Plays a state on a layer (-1: the first layer that has it; for hash 0
    // every layer) from a normalised time (minus infinity: from where the state is,
    // or from its start when it is not the current one). A state no layer has
    // is recorded and changes nothing.
    void Play(std::string_view stateName, int32_t layer = -1,
              float normalizedTime = -std::numeric_limits<float>::infinity());
    void Play(int32_t stateNameHash, int32_t layer = -1,
              float normalizedTime = -std::numeric_limits<float>::infinity());

    // The current state of the layer; a default one for a layer without a
    // current state or outside 0..layerCount()-1.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layer) const;
    bool HasState(int32_t layer, int32_t stateHash) const;

    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;

    // Set-up of the states (tests and scene content): adds a state to a layer
    // (layers up to it are made), makes it current when the layer has none.
    void AddState(int32_t layer, std::string_view name, std::string_view tag = "");
    // Makes a state the layer already has current, from normalised time 0;
    // false when it has no such state.
    bool SetCurrentState(int32_t layer, std::string_view name);
    int32_t layerCount() const { return static_cast<int32_t>(layers_.size()); }

    struct PlayCall {
        int32_t stateHash;
        int32_t layer;
        float normalizedTime;
    };
    struct TriggerCall {
        std::string name;
        bool set;  // false: reset
    };
    const std::vector<PlayCall>& plays() const { return plays_; }
    const std::vector<TriggerCall>& triggerCalls() const { return triggerCalls_; }

private:
    struct State {
        int32_t hash;
        int32_t tagHash;
    };
    struct Layer {
        std::vector<State> states;
        int32_t current = -1;  // index into states
        float normalizedTime = 0.0f;
    };

    const Layer* LayerAt(int32_t layer) const;
    int32_t IndexOf(const Layer& layer, int32_t stateHash) const;
    void PlayOn(Layer& layer, int32_t stateHash, float normalizedTime);

    std::vector<Layer> layers_;
    std::vector<std::string> setTriggers_;
    std::vector<PlayCall> plays_;
    std::vector<TriggerCall> triggerCalls_;
};

}  // namespace Orvel
