/*
 * Queues scene loads and carries them out later. LoadSceneAsync only records the path and its
 * operation in the World; RunSceneLoads then takes the queue, finds a builder for each path,
 * empties and retires the old scenes, and fills a new active one. The scene list, active scene,
 * builders and queue are World state, while the file reader is a process-wide static. A builder is
 * found before anything is unloaded, so only a load that can start costs the old scenes.
 */
#include "engine/SceneManager.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <variant>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/ObjectTreeJson.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace Orvel {

namespace {

// "Scenes/Launch.scene" -> "Launch"
std::string SceneNameOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    // Only the last extension goes: "a.b.scene" gives "a.b". A name whose only dot comes first,
    // such as ".scene", is kept whole rather than emptied.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

std::string Unregistered(const std::string& path) {
    return "The scene '" + path + "' cannot be loaded: no scene is registered under this path";
}

// Process-wide: the package it reads outlives any one engine state.
SceneManager::SceneFileReader& FileReader() {
    static SceneManager::SceneFileReader reader;
    return reader;
}

using Builder = std::function<void(Scene&)>;

// The builder registered for the path, else one for the path's scene file.
// The file is read and parsed before anything is unloaded, so a missing or
// broken scene file leaves the loaded scenes as they are. Answers the
// builder, or the error text.
std::variant<Builder, std::string> FindBuilder(const World& world, const std::string& path) {
    if (auto it = world.builders.find(path); it != world.builders.end())
        return it->second;  // a copy: the builder may register again
    if (!FileReader()) return Unregistered(path);
    std::shared_ptr<const ObjectTreeJson::Tree> tree;
    // Exceptions from the reader and from the parser both become error text here, so they do not
    // escape into RunSceneLoads.
    try {
        auto text = FileReader()(path);
        if (!text) return Unregistered(path);
        tree = ObjectTreeJson::ParseScene(*text);
    } catch (const std::exception& e) {
        return "The scene file '" + path + "' cannot be loaded: " + e.what();
    }
    // The lambda shares ownership of the parsed tree: it outlives this call, and copying the
    // builder does not copy the tree.
    return Builder([tree](Scene& scene) { ObjectTreeJson::BuildScene(*tree, scene); });
}

}  // namespace

Scene& SceneManager::GetActiveScene() {
    return *World::Get().activeScene;
}

Scene& SceneManager::GetPersistentScene() {
    return *World::Get().persistentScene;
}

// The pointers are borrowed: the World owns the scenes, and a later load retires all but the
// persistent one.
std::vector<Scene*> SceneManager::GetLoadedScenes() {
    std::vector<Scene*> loaded;
    for (auto& scene : World::Get().scenes) loaded.push_back(scene.get());
    return loaded;
}

Scene& SceneManager::CreateScene(const std::string& name) {
    World& world = World::Get();
    for (auto& scene : world.scenes)
        if (scene->name() == name)
            throw std::invalid_argument("A loaded scene is already named '" + name + "'");
    // The constructor is private, so std::make_unique cannot reach it. The new scene is listed but
    // does not become the active one.
    world.scenes.push_back(std::unique_ptr<Scene>(new Scene(name, "")));
    return *world.scenes.back();
}

void SceneManager::RegisterSceneBuilder(const std::string& path,
                                        std::function<void(Scene&)> builder) {
    if (!builder) throw std::invalid_argument("RegisterSceneBuilder: no builder given for " + path);
    // A second registration for the same path replaces the first.
    World::Get().builders[path] = std::move(builder);
}

void SceneManager::LoadScene(const std::string& path) {
    LoadSceneAsync(path);
}

void SceneManager::SetSceneFileReader(SceneFileReader reader) {
    FileReader() = std::move(reader);
}

AsyncOperation SceneManager::LoadSceneAsync(const std::string& path) {
    World& world = World::Get();
    AsyncOperation op;
    // With a reader, whether the file exists is known only when the load runs.
    if (!world.builders.contains(path) && !FileReader()) {
        Debug::LogError(Unregistered(path));
        op.Complete(Unregistered(path));
        return op;
    }
    // The caller gets one copy of the operation and the queue keeps the other, which RunSceneLoads
    // completes.
    world.pendingLoads.push_back({path, op});
    return op;
}

void SceneManager::DontDestroyOnLoad(GameObject* obj) {
    if (IsNull(obj)) {
        Debug::LogWarning("DontDestroyOnLoad: the object is null or destroyed");
        return;
    }
    if (obj->transform()->parent()) {
        Debug::LogWarning("DontDestroyOnLoad only works for root objects", obj);
        return;
    }
    Scene* persistent = World::Get().persistentScene;
    // Returning here keeps the object's place in the persistent root list.
    if (obj->scene() == persistent) return;
    // scene() must still name the old scene when the root is unlisted, so MoveToScene comes last.
    obj->scene()->RemoveRoot(obj);
    persistent->AddRoot(obj);
    obj->MoveToScene(persistent);
}

void World::UnloadAllButPersistent() {
    // Destruction events may create objects in the scene being unloaded:
    // destroy until it stays empty (bounded, as in any teardown).
    for (int round = 0; round < 3; ++round) {
        // If round 0 triggers the creation of one new root, round 1 destroys it and round 2 finds
        // nothing and stops.
        bool any = false;
        // Indexed, because a destruction event may add a scene and reallocate the vector, which
        // would invalidate iterators.
        for (size_t i = 0; i < scenes.size(); ++i) {
            if (scenes[i].get() == persistentScene) continue;
            // A copy of the list, since destroying objects may change the scene's own roots during
            // the loop.
            auto roots = scenes[i]->GetRootGameObjects();
            any = any || !roots.empty();
            for (GameObject* root : roots) Object::DestroyImmediate(root);
        }
        if (!any) break;
    }
    auto stays = [this](const std::unique_ptr<Scene>& s) { return s.get() == persistentScene; };
    for (auto& scene : scenes) {
        if (stays(scene)) continue;
        scene->loaded_ = false;
        // Retired scenes are kept alive here, so pointers to them can still be read for now. The
        // move leaves a null entry in scenes, erased below.
        unloadedScenes_.push_back(std::move(scene));
    }
    std::erase_if(scenes, [](const std::unique_ptr<Scene>& s) { return s == nullptr; });
    // GetActiveScene dereferences this pointer, so the caller must set a new active scene before
    // other code asks for it.
    activeScene = nullptr;
}

void World::RunSceneLoads() {
    // Taking the queue first means a load requested by a builder waits for the next call. Loads
    // already queued run in order: with A then B, both are built, but B replaces A.
    auto loads = std::exchange(pendingLoads, {});
    for (auto& load : loads) {
        auto found = FindBuilder(*this, load.path);
        if (auto* failure = std::get_if<std::string>(&found)) {
            Debug::LogError(*failure);
            load.op.Complete(std::move(*failure));
            continue;
        }
        auto builder = std::get<Builder>(std::move(found));
        UnloadAllButPersistent();
        scenes.push_back(std::unique_ptr<Scene>(new Scene(SceneNameOf(load.path), load.path)));
        // Made active before the builder runs, so code asking for the active scene during the
        // build gets the new one.
        activeScene = scenes.back().get();
        std::string error;
        // A failed build is not rolled back: the old scenes are gone, and the new one stays active
        // with whatever was built.
        try {
            builder(*activeScene);
        } catch (const std::exception& e) {
            error = "Building the scene '" + load.path + "' failed: " + e.what();
            Debug::LogError(error);
        }
        // The text is empty after a successful build.
        load.op.Complete(std::move(error));
    }
}

}  // namespace Orvel
