#include "graphics/AudioManager.h"

#include "engine/SceneManager.h"

namespace Framework {

void AudioManager::Init() {
    Orvel::GameObject* root = Orvel::GameObject::Create(kObjectName);
    Orvel::SceneManager::DontDestroyOnLoad(root);
    _rootObject = root;
    _audioListener = root->AddComponent<Orvel::AudioListener>();
}

void AudioManager::UnInit() {
    // A restart may have destroyed the object already with the other
    // persistent ones.
    if (auto* root = _rootObject.Get()) Orvel::Object::DestroyImmediate(root);
    _rootObject = nullptr;
    _audioListener = nullptr;
}

}  // namespace Framework
