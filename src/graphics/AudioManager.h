#pragma once
// The host's side of the scripts' audio: the application's one audio
// listener, and the delegates through which host components ask the scripts
// to play or stop a sound and hear of audio-output changes. The scripts
// install the delegates once they run; until then there are none.
//
//     Singleton<Framework::AudioManager>::CreateInstance();  // at boot
#include <cstdint>
#include <functional>
#include <string>

#include "core/Singleton.h"
#include "engine/AudioListener.h"
#include "engine/GameObject.h"
#include "engine/Object.h"

namespace Orvel {
class AudioSource;
}

namespace Framework {

class AudioManager : public Singleton<AudioManager> {
public:
    static constexpr const char* kObjectName = "AudioManager";

    // (audioName, audioSource or nullptr, isReplace) → the scripts' sound id,
    // 0 for none.
    using LuaPlayAudio = std::function<int32_t(const std::string& audioName,
                                               Orvel::AudioSource* audioSource, bool isReplace)>;
    using LuaStopAudio = std::function<void(int32_t audioId)>;
    using LuaAudioConfigurationChangedDelegate = std::function<void(bool deviceWasChanged)>;

    LuaPlayAudio LuaPlayAudioAgent;
    LuaStopAudio LuaStopAudioAgent;
    LuaAudioConfigurationChangedDelegate LuaAudioConfigurationChanged;

    // Makes the persistent object "AudioManager" with the audio listener.
    void Init() override;
    // Destroys that object if it still exists; the delegates stay.
    void UnInit() override;

    // The persistent object "AudioManager"; null once destroyed.
    Orvel::GameObject* GetRootObject() const { return _rootObject.Get(); }

private:
    Orvel::Ref<Orvel::GameObject> _rootObject;
    Orvel::Ref<Orvel::AudioListener> _audioListener;
};

}  // namespace Framework
