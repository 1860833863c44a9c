#pragma once

#include <functional>
#include <optional>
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
// and filled by the builder registered for the path, or else from the scene
// file that the scene-file reader answers for the path.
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
    // Reads the text of a scene file (JSON object trees, see ObjectTreeJson)
    // by path; nullopt when there is no such file. Asked for paths without a
    // builder, when the load runs. Process-wide, like the package it reads;
    // an empty function removes it.
    using SceneFileReader = std::function<std::optional<std::string>(const std::string& path)>;
    static void SetSceneFileReader(SceneFileReader reader);
    // An unregistered path (no builder, no scene file) logs an error and
    // loads nothing; the scenes loaded stay as they are.
    static void LoadScene(const std::string& path);
    // Done once the new scene is built; for an unregistered path it is done
    // with error() set (at once when no reader is installed), and the error
    // is logged.
    static AsyncOperation LoadSceneAsync(const std::string& path);

    // Moves a root object (with its children) into the persistent scene,
    // where it survives scene loads. Child objects are refused with a warning.
    static void DontDestroyOnLoad(GameObject* obj);
};

}  // namespace Orvel
