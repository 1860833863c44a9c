#include "engine/ObjectTreeJson.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "engine/ComponentFactory.h"
#include "engine/GameObject.h"
#include "engine/JsonValue.h"
#include "engine/Math.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace Orvel {

using nlohmann::json;

struct ObjectTreeJson::Tree::Node {
    struct ComponentEntry {
        std::string type;
        detail::JsonValue fields;
    };

    std::string name = "GameObject";
    bool active = true;
    int32_t layer = 0;
    std::string tag = "Untagged";
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
    std::vector<ComponentEntry> components;
    std::vector<Node> children;
};

ObjectTreeJson::Tree::Tree(std::unique_ptr<Node> root, bool isScene)
    : root_(std::move(root)), isScene_(isScene) {}

ObjectTreeJson::Tree::~Tree() = default;

const std::string& ObjectTreeJson::Tree::name() const {
    return root_->name;
}

namespace {

using Node = ObjectTreeJson::Tree::Node;

// Room for kMaxDepth objects (two levels each: the object and its
// "children" array) plus a scene file's wrapping and a component's fields.
// Anything deeper is refused while parsing, before any recursion of ours.
constexpr int kMaxJsonDepth = 2 * ObjectTreeJson::kMaxDepth + 16;

[[noreturn]] void Fail(const std::string& problem) {
    throw std::invalid_argument("ObjectTreeJson: " + problem);
}

json ParseJson(std::string_view text) {
    auto limitDepth = [](int depth, json::parse_event_t, json&) {
        if (depth > kMaxJsonDepth)
            Fail("the JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        return true;
    };
    try {
        return json::parse(text.begin(), text.end(), limitDepth);
    } catch (const json::exception& e) {
        Fail(std::string("malformed JSON: ") + e.what());
    }
}

template <size_t N>
bool IsNumberArray(const json& v) {
    return v.is_array() && v.size() == N &&
           std::all_of(v.begin(), v.end(), [](const json& n) { return detail::IsFloatNumber(n); });
}

// Reads objects into nodes, checking every key and value; knows the names of
// the objects above the one being read, for the error texts.
class TreeReader {
public:
    void ReadObject(json& j, Node& node) {
        // Only a root gets here unchecked: lists check their items.
        if (!j.is_object())
            Fail(std::string("an object tree must be a JSON object, not ") + j.type_name());
        if (trail_.size() >= static_cast<size_t>(ObjectTreeJson::kMaxDepth))
            FailHere("the object tree is deeper than " + std::to_string(ObjectTreeJson::kMaxDepth) +
                     " levels");
        if (auto* v = Member(j, "name")) node.name = String(*v, "name");
        trail_.push_back(node.name);
        CheckKeys(j, {"name", "active", "layer", "tag", "position", "rotation", "scale",
                      "components", "children"});
        if (auto* v = Member(j, "active")) node.active = Bool(*v, "active");
        if (auto* v = Member(j, "layer")) node.layer = Layer(*v);
        if (auto* v = Member(j, "tag")) node.tag = String(*v, "tag");
        if (auto* v = Member(j, "position")) node.position = Vector(*v, "position");
        if (auto* v = Member(j, "rotation")) node.rotation = Rotation(*v);
        if (auto* v = Member(j, "scale")) node.scale = Vector(*v, "scale");
        if (auto* v = Member(j, "components")) ReadComponents(*v, node);
        if (auto* v = Member(j, "children")) ReadObjects(*v, "children", node.children);
        trail_.pop_back();
    }

    void ReadObjects(json& list, const char* key, std::vector<Node>& nodes) {
        if (!list.is_array()) FailKey(key, "an array of objects", list);
        nodes.reserve(list.size());
        for (json& item : list) {
            if (!item.is_object()) FailKey(key, "an array of objects", item);
            ReadObject(item, nodes.emplace_back());
        }
    }

    void ReadScene(json& j, Node& scene) {
        if (!j.is_object())
            Fail(std::string("a scene file must be a JSON object, not ") + j.type_name());
        scene.name.clear();
        CheckKeys(j, {"name", "roots"});
        if (auto* v = Member(j, "name")) scene.name = String(*v, "name");
        if (auto* v = Member(j, "roots")) ReadObjects(*v, "roots", scene.children);
    }

private:
    static json* Member(json& j, const char* key) {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }

    void CheckKeys(const json& j, std::initializer_list<std::string_view> known) const {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find(known.begin(), known.end(), it.key()) == known.end())
                FailHere("unknown key '" + it.key() + "'");
    }

    void ReadComponents(json& list, Node& node) const {
        if (!list.is_array()) FailKey("components", "an array of components", list);
        node.components.reserve(list.size());
        for (json& c : list) {
            if (!c.is_object()) FailKey("components", "an array of objects", c);
            CheckKeys(c, {"type", "fields"});
            auto* type = Member(c, "type");
            if (!type || !type->is_string() || type->get_ref<const std::string&>().empty())
                FailHere("every component needs a \"type\" naming its component type");
            auto& entry = node.components.emplace_back();
            entry.type = type->get<std::string>();
            auto* fields = Member(c, "fields");
            if (!fields) continue;
            if (!fields->is_object())
                FailHere("the \"fields\" of component '" + entry.type +
                         "' must be an object, not " + fields->type_name());
            // Moved, not copied: a copy of nested JSON would recurse as deep as it nests.
            entry.fields.value = std::move(*fields);
        }
    }

    std::string String(const json& v, const char* key) const {
        if (!v.is_string()) FailKey(key, "a string", v);
        return v.get<std::string>();
    }
    bool Bool(const json& v, const char* key) const {
        if (!v.is_boolean()) FailKey(key, "true or false", v);
        return v.get<bool>();
    }
    int32_t Layer(const json& v) const {
        const bool ok = v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= 31;
        if (!ok) FailKey("layer", "an integer in 0..31", v);
        return static_cast<int32_t>(v.get<int64_t>());
    }
    Vector3 Vector(const json& v, const char* key) const {
        if (!IsNumberArray<3>(v)) FailKey(key, "an array of three numbers", v);
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    }
    Quaternion Rotation(const json& v) const {
        if (!IsNumberArray<4>(v)) FailKey("rotation", "an array of four numbers [x, y, z, w]", v);
        // Normalised in double: the squares of large floats overflow a float.
        double q[4];
        for (size_t i = 0; i < 4; ++i) q[i] = v[i].get<double>();
        const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // No direction to keep in a zero rotation.
        if (!(length > 1e-6)) FailKey("rotation", "a quaternion of non-zero length", v);
        auto unit = [&](size_t i) { return static_cast<float>(q[i] / length); };
        return {unit(0), unit(1), unit(2), unit(3)};
    }

    std::string Here() const {
        std::string path;
        for (auto name : trail_) {
            if (!path.empty()) path += '/';
            path += name;
        }
        // Nothing above: the scene file itself is being read.
        return path.empty() ? std::string("the scene file") : "object '" + path + "'";
    }
    [[noreturn]] void FailHere(const std::string& problem) const { Fail(Here() + ": " + problem); }
    [[noreturn]] void FailKey(const char* key, const char* expected, const json& got) const {
        FailHere(std::string("\"") + key + "\" must be " + expected + ", not " +
                 (got.is_array() ? "an array of " + std::to_string(got.size())
                                 : std::string(got.type_name())));
    }

    std::vector<std::string_view> trail_;
};

std::string PathOf(const GameObject* obj) {
    std::vector<const std::string*> names;
    for (const Transform* t = obj->transform(); t; t = t->parent()) names.push_back(&t->GetName());
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += **it;
    }
    return path;
}

void AddComponents(GameObject* obj, const Node& node) {
    if (node.components.empty()) return;
    const std::string path = PathOf(obj);
    for (const auto& entry : node.components) {
        if (!ComponentFactory::IsRegistered(entry.type))
            Fail("object '" + path + "': unknown component type '" + entry.type + "'");
        ComponentFields fields(entry.fields,
                               "ObjectTreeJson: component '" + entry.type + "' of '" + path + "'");
        ComponentFactory::Create(obj, entry.type, fields);
    }
}

void Fill(GameObject* obj, const Node& node) {
    obj->SetLayer(node.layer);
    obj->SetTag(node.tag);
    Transform* t = obj->transform();
    t->SetLocalPosition(node.position);
    t->SetLocalRotation(node.rotation);
    t->SetLocalScale(node.scale);
    AddComponents(obj, node);
    for (const Node& childNode : node.children) {
        // Made at the scene's root and moved under the inactive tree at once,
        // so nothing of it wakes before the whole tree is there.
        GameObject* child = GameObject::Create(childNode.name);
        child->SetActive(childNode.active);
        child->transform()->SetParent(t, false);
        Fill(child, childNode);
    }
}

// The tree of the node, inactive at the root of the active scene; destroyed
// again when any part of it fails.
GameObject* BuildInactive(const Node& node) {
    GameObject* root = GameObject::Create(node.name);
    root->SetActive(false);
    try {
        Fill(root, node);
    } catch (...) {
        Object::DestroyImmediate(root);
        throw;
    }
    return root;
}

// Objects are made in the active scene; a scene being built is active for
// that time.
class ActiveSceneSwap {
public:
    ActiveSceneSwap(World& world, Scene* scene) : world_(world), saved_(world.activeScene) {
        world.activeScene = scene;
    }
    ~ActiveSceneSwap() { world_.activeScene = saved_; }
    ActiveSceneSwap(const ActiveSceneSwap&) = delete;
    ActiveSceneSwap& operator=(const ActiveSceneSwap&) = delete;

private:
    World& world_;
    Scene* saved_;
};

}  // namespace

std::shared_ptr<const ObjectTreeJson::Tree> ObjectTreeJson::Parse(std::string_view text) {
    json j = ParseJson(text);
    auto root = std::make_unique<Node>();
    TreeReader().ReadObject(j, *root);
    return std::shared_ptr<const Tree>(new Tree(std::move(root), false));
}

std::shared_ptr<const ObjectTreeJson::Tree> ObjectTreeJson::ParseScene(std::string_view text) {
    json j = ParseJson(text);
    auto root = std::make_unique<Node>();
    TreeReader().ReadScene(j, *root);
    return std::shared_ptr<const Tree>(new Tree(std::move(root), true));
}

GameObject* ObjectTreeJson::Instantiate(std::string_view json, Transform* parent, bool worldSpace) {
    return Instantiate(*Parse(json), parent, worldSpace);
}

GameObject* ObjectTreeJson::Instantiate(const Tree& tree, Transform* parent, bool worldSpace) {
    if (tree.isScene()) Fail("a scene file cannot be instantiated as an object");
    if (parent && IsNull(parent)) Fail("the parent to instantiate under is destroyed");
    GameObject* root = BuildInactive(*tree.root_);
    // Built at the scene's root, where local values are world values: moving
    // under the parent keeps them as world values or as local ones.
    if (parent) root->transform()->SetParent(parent, worldSpace);
    if (root->transform()->parent() != parent) {
        // The parent refused it (it is being destroyed right now).
        Object::DestroyImmediate(root);
        Fail("the parent to instantiate under is being destroyed");
    }
    root->SetActive(tree.root_->active);
    return root;
}

void ObjectTreeJson::BuildScene(std::string_view json, Scene& scene) {
    BuildScene(*ParseScene(json), scene);
}

void ObjectTreeJson::BuildScene(const Tree& tree, Scene& scene) {
    if (!tree.isScene()) Fail("an object tree is not a scene file");
    if (!scene.isLoaded()) Fail("the scene '" + scene.name() + "' is not loaded");
    ActiveSceneSwap swap(World::Get(), &scene);
    const auto& nodes = tree.root_->children;
    std::vector<GameObject*> roots;
    roots.reserve(nodes.size());
    try {
        for (const Node& node : nodes) roots.push_back(BuildInactive(node));
    } catch (...) {
        for (GameObject* root : roots) Object::DestroyImmediate(root);
        throw;
    }
    for (size_t i = 0; i < roots.size(); ++i) roots[i]->SetActive(nodes[i].active);
}

}  // namespace Orvel
