#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orvel {

class GameObject;
class Object;
class Scene;
class Transform;

// Builds scene-object trees from JSON, for object templates and scene files.
//
// An object:
//   { "name": "...", "active": true, "layer": 0, "tag": "Untagged",
//     "position": [x, y, z], "rotation": [x, y, z, w], "scale": [x, y, z],
//     "components": [ { "type": "TypeName", "fields": { ... } } ],
//     "children": [ <object>, ... ] }
// every key optional (a missing name is "GameObject"); a scene file:
//   { "name": "SceneName", "roots": [ <object>, ... ] }.
//
// Components are made through ComponentFactory; their fields may refer to
// objects and components of the same file and to assets by address (see
// ComponentFields for the forms). Every object is made first, then every
// component, then the fields are applied, in file order. Malformed JSON, unknown keys
// (a misspelt key would otherwise be dropped silently), values of the wrong
// type, unknown component types and trees deeper than kMaxDepth throw
// std::invalid_argument naming what is wrong; whatever was built by then
// is destroyed before the throw. A tree is built inactive and activated once
// complete, so the components' Awake sees the whole tree with its fields.
// Main thread only.
class ObjectTreeJson {
public:
    ObjectTreeJson() = delete;

    // Deepest nesting of objects accepted (a root alone is depth 1).
    static constexpr int32_t kMaxDepth = 256;

    // A parsed and checked object tree or scene file: parse once, build many
    // times. Immutable, so it can be shared.
    class Tree {
    public:
        ~Tree();
        Tree(const Tree&) = delete;
        Tree& operator=(const Tree&) = delete;

        // The root object's name, or the scene file's "name".
        const std::string& name() const;
        bool isScene() const { return isScene_; }
        // The addresses the fields refer to ({"asset": address}), each once,
        // in file order: what a loader loads before it builds the tree.
        const std::vector<std::string>& assetAddresses() const { return assets_; }

        // Known only to the reader and the builder.
        struct Node;

    private:
        friend class ObjectTreeJson;
        Tree(std::unique_ptr<Node> root, bool isScene, std::vector<std::string> assets);
        // A scene file's roots are the children of a root that is never built.
        std::unique_ptr<Node> root_;
        bool isScene_;
        std::vector<std::string> assets_;
    };

    // The loaded asset of an address, or null; answers a tree's asset
    // references while it is built. Without one, an asset reference fails
    // the build.
    using AssetLookup = std::function<Object*(std::string_view address)>;

    static std::shared_ptr<const Tree> Parse(std::string_view json);
    static std::shared_ptr<const Tree> ParseScene(std::string_view json);

    // The new root object, under parent (nullptr: at the root of the active
    // scene). With worldSpace the file's position, rotation and scale are
    // world values, else they are relative to the parent. A destroyed parent
    // or a scene tree throws std::invalid_argument.
    static GameObject* Instantiate(std::string_view json, Transform* parent = nullptr,
                                   bool worldSpace = false);
    static GameObject* Instantiate(const Tree& tree, Transform* parent = nullptr,
                                   bool worldSpace = false, const AssetLookup& assets = {});

    // A copy of a live object tree, built as a file's tree is (see
    // GameObject::Instantiate, which this serves).
    static GameObject* Copy(const GameObject& original, Transform* parent, bool worldPositionStays);

    // Adds the roots of a scene file to a loaded scene; the scene keeps its
    // own name. On failure the scene keeps only what it had before. An
    // object tree or an unloaded scene throws std::invalid_argument.
    static void BuildScene(std::string_view json, Scene& scene);
    static void BuildScene(const Tree& tree, Scene& scene, const AssetLookup& assets = {});
};

}  // namespace Orvel
