#include "engine/ObjectTreeJson.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <vector>

#include "engine/ComponentFactory.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Debug.h"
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
        int32_t original = 0;  // the live component a copy is made of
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
    // The live object and transform a copy is made of (0: read from a file).
    int32_t original = 0;
    int32_t originalTransform = 0;
};

ObjectTreeJson::Tree::Tree(std::unique_ptr<Node> root, bool isScene,
                           std::vector<std::string> assets)
    : root_(std::move(root)), isScene_(isScene), assets_(std::move(assets)) {}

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

    std::vector<std::string> TakeAssets() { return std::move(assets_); }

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

    void ReadComponents(json& list, Node& node) {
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
            NoteAssets(*fields);
            // Moved, not copied: a copy of nested JSON would recurse as deep as it nests.
            entry.fields.value = std::move(*fields);
        }
    }

    // Fields of the form {"asset": "address"}; ComponentFields checks the form.
    void NoteAssets(const json& fields) {
        for (const auto& [key, v] : fields.items()) {
            if (!v.is_object() || v.size() != 1) continue;
            auto it = v.find("asset");
            if (it == v.end() || !it->is_string()) continue;
            const auto& address = it->get_ref<const std::string&>();
            if (std::find(assets_.begin(), assets_.end(), address) == assets_.end())
                assets_.push_back(address);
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
    std::vector<std::string> assets_;
};

// Builds the trees of one file in three passes: every object, then every
// component, then every component's fields, all in file order, so that a
// field can refer to any object or component of the file. Answers those
// references. Whatever it built is destroyed when a pass fails.
class TreeBuilder final : public FieldReferences {
public:
    explicit TreeBuilder(const ObjectTreeJson::AssetLookup& assets) : assets_(assets) {}
    TreeBuilder(const TreeBuilder&) = delete;
    TreeBuilder& operator=(const TreeBuilder&) = delete;

    // The whole trees of the nodes, inactive at the root of the active scene.
    std::vector<GameObject*> Build(const std::vector<const Node*>& nodes) {
        try {
            for (const Node* node : nodes) {
                GameObject* root = GameObject::Create(node->name);
                root->SetActive(false);
                roots_.push_back(root);
                MakeObjects(root, *node, node->name);
            }
            for (const Made& made : objects_) AddComponents(made);
            for (const Built& built : components_) ApplyFields(built);
        } catch (...) {
            for (GameObject* root : roots_) Object::DestroyImmediate(root);
            throw;
        }
        return roots_;
    }

    GameObject* FindObject(std::string_view path) const override {
        auto it = paths_.find(path);
        return it == paths_.end() || IsNull(it->second) ? nullptr : it->second;
    }

    Component* FindComponent(GameObject* obj, std::string_view typeName) const override {
        if (IsNull(obj)) return nullptr;
        if (typeName == "Transform") return obj->transform();
        for (const Built& built : components_)
            if (built.obj == obj && built.entry->type == typeName && !IsNull(built.component))
                return built.component;
        return nullptr;
    }

    Object* FindAsset(std::string_view address) const override {
        return assets_ ? assets_(address) : nullptr;
    }

    // A reference of a copy: to the copy of what is copied, else to the live
    // object itself.
    Object* FindInstance(int32_t id) const override {
        if (auto it = copies_.find(id); it != copies_.end()) return it->second;
        // The transform is looked up late: a RectTransform replaces it.
        if (auto it = transforms_.find(id); it != transforms_.end())
            return IsNull(it->second) ? nullptr : it->second->transform();
        if (auto it = live_.find(id); it != live_.end()) return it->second.Get();
        return nullptr;
    }
    void AddLive(const Ref<Object>& obj) {
        if (Object* o = obj.Get()) live_.emplace(o->GetInstanceID(), obj);
    }

private:
    struct Made {
        GameObject* obj;
        const Node* node;
        std::string path;
    };
    struct Built {
        GameObject* obj;
        const Node::ComponentEntry* entry;
        const std::string* path;
        Component* component;
    };

    void MakeObjects(GameObject* obj, const Node& node, std::string path) {
        obj->SetLayer(node.layer);
        obj->SetTag(node.tag);
        Transform* t = obj->transform();
        t->SetLocalPosition(node.position);
        t->SetLocalRotation(node.rotation);
        t->SetLocalScale(node.scale);
        // A repeated path names the first object of it.
        paths_.emplace(path, obj);
        objects_.push_back({obj, &node, path});
        if (node.original) copies_.emplace(node.original, obj);
        if (node.originalTransform) transforms_.emplace(node.originalTransform, obj);
        for (const Node& childNode : node.children) {
            // Made at the scene's root and moved under the inactive tree at once,
            // so nothing of it wakes before the whole tree is there.
            GameObject* child = GameObject::Create(childNode.name);
            child->SetActive(childNode.active);
            child->transform()->SetParent(t, false);
            MakeObjects(child, childNode, path + "/" + childNode.name);
        }
    }

    ComponentFields FieldsOf(const Node::ComponentEntry& entry, const std::string& path) const {
        return ComponentFields(
            entry.fields, "ObjectTreeJson: component '" + entry.type + "' of '" + path + "'", this);
    }

    void AddComponents(const Made& made) {
        for (const auto& entry : made.node->components) {
            if (!ComponentFactory::IsRegistered(entry.type))
                Fail("object '" + made.path + "': unknown component type '" + entry.type + "'");
            Component* c = ComponentFactory::Add(made.obj, entry.type, FieldsOf(entry, made.path));
            components_.push_back({made.obj, &entry, &made.path, c});
            if (entry.original) copies_.emplace(entry.original, c);
        }
    }

    void ApplyFields(const Built& built) {
        ComponentFactory::ApplyFields(built.component, built.entry->type,
                                      FieldsOf(*built.entry, *built.path));
    }

    const ObjectTreeJson::AssetLookup& assets_;
    std::vector<GameObject*> roots_;
    // Complete before the first Built points at one of its paths.
    std::vector<Made> objects_;
    std::vector<Built> components_;
    std::map<std::string, GameObject*, std::less<>> paths_;
    std::map<int32_t, Object*> copies_;
    std::map<int32_t, GameObject*> transforms_;
    std::map<int32_t, Ref<Object>> live_;
};

// Reads a live object tree into nodes: what a file would say about it, with
// every component's fields written by its type, so the copy is built by the
// same builder as a file.
class TreeSnapshot {
public:
    explicit TreeSnapshot(TreeBuilder& builder) : builder_(builder) {}

    void Read(const GameObject& obj, Node& node) {
        if (++depth_ > ObjectTreeJson::kMaxDepth)
            Fail("the object tree of '" + obj.GetName() + "' is deeper than " +
                 std::to_string(ObjectTreeJson::kMaxDepth) + " levels");
        const Transform* t = obj.transform();
        node.name = obj.GetName();
        node.active = obj.activeSelf();
        node.layer = obj.layer();
        node.tag = obj.tag();
        node.position = t->localPosition();
        node.rotation = t->localRotation();
        node.scale = t->localScale();
        node.original = obj.GetInstanceID();
        node.originalTransform = t->GetInstanceID();
        for (const Component* c : obj.components()) ReadComponent(obj, *c, node);
        node.children.reserve(t->children().size());
        for (const Transform* child : t->children())
            if (!child->IsDestroyed()) Read(*child->gameObject(), node.children.emplace_back());
        --depth_;
    }

private:
    void ReadComponent(const GameObject& obj, const Component& c, Node& node) {
        if (c.IsDestroyed()) return;
        const std::string type = ComponentFactory::TypeNameOf(&c);
        // A plain Transform is the node's own placement.
        if (&c == obj.transform() && type.empty()) return;
        if (type.empty()) {
            Debug::LogWarning("Instantiate: '" + obj.GetName() + "' has a component of a type " +
                                  "the component factory cannot make; the copy goes without it",
                              &obj);
            return;
        }
        ComponentFieldsWriter writer;
        ComponentFactory::WriteFields(&c, type, writer);
        for (const auto& ref : writer.references()) builder_.AddLive(ref);
        auto& entry = node.components.emplace_back();
        entry.type = type;
        entry.fields.value = std::move(writer.json().value);
        entry.original = c.GetInstanceID();
    }

    TreeBuilder& builder_;
    int32_t depth_ = 0;
};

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
    TreeReader reader;
    reader.ReadObject(j, *root);
    return std::shared_ptr<const Tree>(new Tree(std::move(root), false, reader.TakeAssets()));
}

std::shared_ptr<const ObjectTreeJson::Tree> ObjectTreeJson::ParseScene(std::string_view text) {
    json j = ParseJson(text);
    auto root = std::make_unique<Node>();
    TreeReader reader;
    reader.ReadScene(j, *root);
    return std::shared_ptr<const Tree>(new Tree(std::move(root), true, reader.TakeAssets()));
}

GameObject* ObjectTreeJson::Instantiate(std::string_view json, Transform* parent, bool worldSpace) {
    return Instantiate(*Parse(json), parent, worldSpace);
}

namespace {

GameObject* BuildUnder(TreeBuilder& builder, const Node& node, Transform* parent, bool worldSpace) {
    GameObject* root = builder.Build({&node}).front();
    // Built at the scene's root, where local values are world values: moving
    // under the parent keeps them as world values or as local ones.
    if (parent) root->transform()->SetParent(parent, worldSpace);
    if (root->transform()->parent() != parent) {
        // The parent refused it (it is being destroyed right now).
        Object::DestroyImmediate(root);
        Fail("the parent to instantiate under is being destroyed");
    }
    root->SetActive(node.active);
    return root;
}

}  // namespace

GameObject* ObjectTreeJson::Instantiate(const Tree& tree, Transform* parent, bool worldSpace,
                                        const AssetLookup& assets) {
    if (tree.isScene()) Fail("a scene file cannot be instantiated as an object");
    if (parent && IsNull(parent)) Fail("the parent to instantiate under is destroyed");
    TreeBuilder builder(assets);
    return BuildUnder(builder, *tree.root_, parent, worldSpace);
}

GameObject* ObjectTreeJson::Copy(const GameObject& original, Transform* parent,
                                 bool worldPositionStays) {
    if (IsNull(&original)) Fail("the object to copy is destroyed");
    if (parent && IsNull(parent)) Fail("the parent to instantiate under is destroyed");
    const AssetLookup noAssets;
    TreeBuilder builder(noAssets);
    Node root;
    TreeSnapshot(builder).Read(original, root);
    if (worldPositionStays) {
        // Built at the scene's root first, where world and local values meet:
        // the root carries the original's world placement, and a
        // RectTransform takes its anchored position from it.
        const Transform* t = original.transform();
        root.position = t->position();
        root.rotation = t->rotation();
        root.scale = t->lossyScale();
        for (auto& entry : root.components)
            if (entry.type == "RectTransform") entry.fields.value.erase("anchoredPosition");
    }
    return BuildUnder(builder, root, parent, worldPositionStays);
}

void ObjectTreeJson::BuildScene(std::string_view json, Scene& scene) {
    BuildScene(*ParseScene(json), scene);
}

void ObjectTreeJson::BuildScene(const Tree& tree, Scene& scene, const AssetLookup& assets) {
    if (!tree.isScene()) Fail("an object tree is not a scene file");
    if (!scene.isLoaded()) Fail("the scene '" + scene.name() + "' is not loaded");
    ActiveSceneSwap swap(World::Get(), &scene);
    const auto& nodes = tree.root_->children;
    std::vector<const Node*> list;
    list.reserve(nodes.size());
    for (const Node& node : nodes) list.push_back(&node);
    const std::vector<GameObject*> roots = TreeBuilder(assets).Build(list);
    for (size_t i = 0; i < roots.size(); ++i) roots[i]->SetActive(nodes[i].active);
}

}  // namespace Orvel
