#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvel {

class GameObject;

// A set of root scene objects. Scenes are owned by the SceneManager; a scene
// replaced by a load reads as not loaded until the end of that frame, when it
// is released.
class Scene {
public:
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    bool isLoaded() const { return loaded_; }
    int32_t rootCount() const { return static_cast<int32_t>(roots_.size()); }
    const std::vector<GameObject*>& GetRootGameObjects() const { return roots_; }

private:
    friend class SceneManager;
    friend class GameObject;
    friend class Transform;
    friend class World;

    Scene(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}
    void AddRoot(GameObject* obj) { roots_.push_back(obj); }
    void RemoveRoot(GameObject* obj);

    std::string name_;
    std::string path_;
    std::vector<GameObject*> roots_;
    bool loaded_ = true;
};

}  // namespace Orvel
