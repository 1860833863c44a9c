#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/AsyncOperation.h"
#include "engine/Scene.h"

namespace Orvel {

class GameObject;

// Scenes. At start the active scene is an empty one named "Untitled"; the
// persistent scene "DontDestroyOnLoad" always exists. Main thread only.
//
// Loading replaces: in the frame start of the frame after the call, every
// object of every loaded scene but the persistent one is destroyed, then a new
// scene (named after the path's file name without extension) is made active
// and filled by the builder registered for the path.
class SceneManager {
public:
    SceneManager() = delete;

    static Scene& GetActiveScene();
    static Scene& GetPersistentScene();
    // Loaded scenes, the persistent one included.
    static std::vector<Scene*> GetLoadedScenes();

    // An empty scene besides the loaded ones. Throws std::invalid_argument
    // when a loaded scene already has the name.
    static Scene& CreateScene(const std::string& name);

    static void RegisterSceneBuilder(const std::string& path, std::function<void(Scene&)> builder);
    // An unregistered path logs an error and loads nothing.
    static void LoadScene(const std::string& path);
    // Done once the new scene is built; for an unregistered path it is done at
    // once with error() set, and the error is logged.
    static AsyncOperation LoadSceneAsync(const std::string& path);

    // Moves a root object (with its children) into the persistent scene,
    // where it survives scene loads. Child objects are refused with a warning.
    static void DontDestroyOnLoad(GameObject* obj);
};

}  // namespace Orvel
