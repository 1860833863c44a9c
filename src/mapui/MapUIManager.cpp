/*
 * Rebuilds queued widgets, then sorts the widget tree so that widgets sharing a material are drawn
 * next to each other. UpdateContent drives both steps: it empties the queue first and, when
 * sorting was requested, collects the tree, regroups it and numbers the widgets in drawing order.
 * GetNTexture feeds the same goal by giving the sprites of one texture a common root wrapper.
 * Awake has to run first, since it publishes the manager through _manager.
 */
#include "mapui/MapUIManager.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "engine/Debug.h"

namespace MapUI {

Orvel::Ref<MapUIManager> MapUIManager::_manager;

namespace {

constexpr size_t kDescendantsCapacity = 512;
constexpr size_t kUpdateContentsCapacity = 64;
constexpr size_t kDynamicGroupCapacity = 16;

// A rectangle that can overlap anything: min not above max on both axes. A
// mirrored rectangle (min above max) overlaps nothing, and neither does one
// with a NaN coordinate: every comparison with NaN is false.
bool Overlappable(const std::array<float, 4>& r) {
    return r[0] <= r[2] && r[1] <= r[3];
}

// Of two overlappable rectangles; touching edges overlap.
bool Overlaps(const std::array<float, 4>& a, const std::array<float, 4>& b) {
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

}  // namespace

void MapUIManager::Awake() {
    _descendants.reserve(kDescendantsCapacity);
    _updateContents.reserve(kUpdateContentsCapacity);
    dynamicGroupIdList.reserve(kDynamicGroupCapacity);
    _batchEntries.reserve(kDescendantsCapacity);
    // Set before the root's Init, so that code run by Init can already reach the manager.
    _manager = this;
    if (Container* root = rootContainer.Get()) root->Init();
}

void MapUIManager::OnDestroy() {
    // Materials are destroyed through the roots while the map still holds them. Clearing the maps
    // only drops the manager's share of the wrappers; an image may keep its own alive for longer.
    for (auto& [id, root] : _textureRootMgr) root->DestroyMaterials();
    _textureMgr.clear();
    _textureRootMgr.clear();
    // A manager that has since taken over the pointer keeps it.
    if (_manager.Get() == this) _manager = nullptr;
}

void MapUIManager::ApplyFields(const Orvel::ComponentFields& fields) {
    rootContainer = fields.GetComponent<Container>("rootContainer");
    worldUiContainer = fields.GetComponent<Container>("worldUiContainer");
    uiCamera = fields.GetComponent<Orvel::Camera>("uiCamera");
    startGroupId = fields.GetInt("startGroupId", startGroupId);
    dyGroupId = fields.GetInt("dyGroupId", dyGroupId);
}

// Both checks come before AddChild, so a throw from them leaves the tree unchanged. Init runs once
// the child has its place in the tree.
void MapUIManager::RootContainerAddChild(DisplayObject* child) {
    Container* world = worldUiContainer.Get();
    if (!world) throw std::logic_error("MapUIManager: worldUiContainer is not set");
    if (Orvel::IsNull(child)) throw std::invalid_argument("MapUIManager: the widget is missing");
    world->AddChild(child);
    child->Init();
}

// Duplicates are not filtered here: each entry of a widget counts towards its rebuild limit in the
// pass.
void MapUIManager::AddContentDirtyUi(DisplayObject* widget) {
    if (Orvel::IsNull(widget)) return;
    _updateContents.emplace_back(widget);
}

// Rebuilding comes first because it can change what sorting reads or request sorting itself. The
// flag is cleared before DoBatching, so a request made during sorting survives until the next
// call. Without a root, both the queue and the flag stay as they are.
void MapUIManager::UpdateContent() {
    if (rootContainer.IsNull()) return;
    RebuildQueued();
    if (!_batchingDirty) return;
    _batchingDirty = false;
    DoBatching();
}

void MapUIManager::RebuildQueued() {
    // A new number makes the rebuild counts stored in the widgets stale, so none has to be reset
    // up front; each is zeroed when its widget first comes up in the pass.
    ++_passNumber;
    if (_updateContents.empty()) return;
    _deferred.clear();
    // The length is read again after every rebuild: a widget queued by a
    // rebuild is rebuilt in this pass too.
    for (size_t i = 0; i < _updateContents.size(); ++i) {
        DisplayObject* widget = _updateContents[i].Get();
        if (!widget) continue;
        if (widget->_rebuildPass != _passNumber) {
            widget->_rebuildPass = _passNumber;
            widget->_rebuildsInPass = 0;
        }
        // This ends the loop for a widget that queues itself on every rebuild: with a limit of 2,
        // its first two entries are rebuilt and the third moves to _deferred, where the loop does
        // not look.
        if (widget->_rebuildsInPass >= kMaxRebuildsPerPass) {
            _deferred.emplace_back(widget);
            continue;
        }
        // Counted before the call, so a rebuild that throws uses up an attempt too.
        ++widget->_rebuildsInPass;
        try {
            widget->updateContent();
        } catch (const std::exception& e) {
            // The widget keeps its previous mesh; the others still get theirs.
            Orvel::Debug::LogError(
                "MapUI: rebuilding '" + widget->GetName() + "' failed: " + e.what(), widget);
        }
    }
    // The deferred entries become the next pass's queue; the swap leaves _deferred empty.
    _updateContents.clear();
    if (!_deferred.empty()) _updateContents.swap(_deferred);
}

void MapUIManager::DoBatching() {
    dynamicGroupIdList.clear();
    _descendants.clear();
    if (Container* root = rootContainer.Get())
        root->CollectChildren(_descendants, dynamicGroupIdList, dyGroupId);
    Regroup();
    // Numbers follow the regrouped order without gaps: with startGroupId 300 the first widget gets
    // 301 and the second 302.
    for (size_t p = 0; p < _descendants.size(); ++p)
        _descendants[p]->SetRenderingOrder(startGroupId + 1 + static_cast<int32_t>(p));
}

// Moves each widget back behind the earliest run of its own material it can
// reach without passing a widget that overlaps it on screen.
void MapUIManager::Regroup() {
    _batchEntries.clear();
    for (DisplayObject* widget : _descendants)
        _batchEntries.push_back({widget, widget->material(), widget->_batchingBounds,
                                 Overlappable(widget->_batchingBounds)});
    const size_t n = _batchEntries.size();
    for (size_t i = 0; i < n; ++i) {
        const BatchEntry& cur = _batchEntries[i];
        const Orvel::Material* a = cur.material;
        // A widget without a material stays where it is, though later widgets may still move past
        // it.
        if (!a) continue;
        size_t k = i;
        bool found = false;
        const Orvel::Material* last = nullptr;
        size_t m = i;
        // Scans back from the widget. m is the slot just behind the run being crossed and k the
        // slot to move to. For materials A, B, A without overlaps, the last entry meets B (m = 2),
        // then A (m = 1, k = 1), which gives A, A, B. Entries without a material do not split a
        // run.
        for (size_t j = i; j-- > 0;) {
            const BatchEntry& t = _batchEntries[j];
            if (t.material) {
                if (t.material != last) m = j + 1;
                if (t.material == a) {
                    k = m;
                    found = true;
                }
                last = t.material;
            }
            if (cur.overlappable && t.overlappable && Overlaps(cur.bounds, t.bounds)) {
                // Blocked with no run of its own material found: the widget goes to m, which is
                // still in front of everything it overlaps. If the scan ends unblocked and without
                // a match, k stays i and nothing moves.
                if (!found) k = m;
                break;
            }
        }
        // Shifts the entries from k to i - 1 up by one and keeps their order. cur refers to a
        // slot, not to a widget, so it must not be read after this.
        if (k != i)
            std::rotate(_batchEntries.begin() + static_cast<std::ptrdiff_t>(k),
                        _batchEntries.begin() + static_cast<std::ptrdiff_t>(i),
                        _batchEntries.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    for (size_t p = 0; p < n; ++p) _descendants[p] = _batchEntries[p].widget;
}

Orvel::Vector3 MapUIManager::CalculateScreenPos(const Orvel::Transform* transform, float x, float y,
                                                float z) const {
    const Orvel::Vector3 world = transform->TransformPoint({x, y, z});
    const Orvel::Camera* camera = uiCamera.Get();
    return camera ? camera->WorldToScreenPoint(world) : world;
}

std::shared_ptr<NTexture> MapUIManager::GetNTexture(Orvel::Sprite* sprite) {
    if (Orvel::IsNull(sprite)) throw std::invalid_argument("MapUIManager: the sprite is missing");
    // Two sprites of one atlas get two entries in _textureMgr but share one in _textureRootMgr.
    // The wrapper of the first sprite seen doubles as the texture's root, and later ones are built
    // on it.
    const int32_t key = sprite->GetInstanceID();
    if (auto it = _textureMgr.find(key); it != _textureMgr.end()) return it->second;
    Orvel::Texture2D* texture = sprite->texture().Get();
    if (!texture) throw std::invalid_argument("MapUIManager: the sprite's texture is missing");
    const int32_t key2 = texture->GetInstanceID();
    std::shared_ptr<NTexture> wrapper;
    if (auto it = _textureRootMgr.find(key2); it != _textureRootMgr.end()) {
        wrapper = std::make_shared<NTexture>(it->second, sprite);
    } else {
        wrapper = std::make_shared<NTexture>(sprite);
        _textureRootMgr.emplace(key2, wrapper);
    }
    _textureMgr.emplace(key, wrapper);
    return wrapper;
}

}  // namespace MapUI
