/*
 * Plays recorded command buffers back on CPU images and logs what ran. Executing a buffer copies
 * it into the camera's frame log, then carries out its records in order: they create or release
 * temporaries, clear, blit, collect the renderers a draw request selects, or set global shader
 * values. Targets are referred to by name and looked up when a command needs them. The targets,
 * blit functions, shader tags and globals live in one process-wide state shared by all cameras, so
 * values set for one camera are still there for the next.
 */
#include "engine/rendering/ScriptableRenderContext.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace Orvel {

namespace {

// The transparent comparison lets a string_view be looked up without building a std::string.
template <class V>
using Table = std::map<std::string, V, std::less<>>;

struct TargetState {
    // Keyed by address, with a weak reference beside each target, because an address alone cannot
    // tell a camera from a later one made in the same place.
    std::map<const Camera*, std::pair<Ref<Camera>, std::unique_ptr<RenderTarget>>> cameraTargets;
    Table<std::unique_ptr<RenderTarget>> temporaries;
    Table<BlitFunction> blitFunctions;
    Table<std::vector<std::string>> shaderTags;
    Table<float> floats;
    Table<int32_t> ints;
    Table<Vector4> vectors;
    Table<Color> colors;
    Table<std::string> textures;
    std::set<std::string, std::less<>> keywords;
};

TargetState& State() {
    static TargetState state;
    return state;
}

// A name that was never set reads as a value-initialised V, such as 0 for a number or an empty
// string, so callers cannot tell unset from zero.
template <class V>
V Read(const Table<V>& table, std::string_view name) {
    auto it = table.find(name);
    return it == table.end() ? V{} : it->second;
}

template <class V>
void Write(Table<V>& table, std::string_view name, const V& value) {
    auto it = table.find(name);
    if (it == table.end())
        table.emplace(std::string(name), value);
    else
        it->second = value;
}

bool Drawn(Renderer& renderer, const DrawRenderersRequest& request) {
    if (!renderer.isActiveAndEnabled()) return false;
    const Material* material = renderer.sharedMaterial();
    if (!material) return false;
    const int32_t layer = renderer.gameObject()->layer();
    // The range test must precede the shift, which is undefined for a negative count or one of 32
    // and above. Layer 5 tests bit 1 << 5 = 32 of the mask.
    if (layer < 0 || layer > 31 || (request.layerMask & (1u << layer)) == 0) return false;
    // One matching tag is enough, and a request without tags selects nothing.
    return std::any_of(request.shaderTags.begin(), request.shaderTags.end(),
                       [&](const std::string& tag) {
                           return RenderTargets::ShaderHasTag(material->shaderName(), tag);
                       });
}

}  // namespace

// The results point into the log's own storage. Executing another buffer may move that storage, so
// use them before then.
std::vector<const ExecutedBuffer*> CameraFrameLog::BuffersNamed(std::string_view name) const {
    std::vector<const ExecutedBuffer*> found;
    for (const ExecutedBuffer& buffer : buffers())
        if (buffer.commands.name() == name) found.push_back(&buffer);
    return found;
}

void ScriptableRenderContext::ExecuteCommandBuffer(const CommandBuffer& cmd) {
    // Slots beyond count are leftovers whose storage is reused: with 3 slots and a count of 1,
    // this run overwrites slot 1. A slot is added only when all are taken.
    if (log_.count == log_.executed.size()) log_.executed.emplace_back();
    ExecutedBuffer& executed = log_.executed[log_.count++];
    // The log keeps its own copy, so the caller may clear or reuse cmd afterwards.
    executed.commands.CopyFrom(cmd);
    // A reused slot still holds the draw lists of its earlier run.
    executed.drawnRenderers.clear();
    for (const CommandBuffer::Record& record : cmd.records()) Run(record, executed);
}

void ScriptableRenderContext::Run(const CommandBuffer::Record& record, ExecutedBuffer& executed) {
    switch (record.kind) {
        case CommandKind::GetTemporaryRT:
            RenderTargets::Acquire(record.name, record.descriptor);
            return;
        case CommandKind::ReleaseTemporaryRT:
            RenderTargets::ReleaseTemporary(record.name);
            return;
        case CommandKind::SetRenderTarget:
            // Only the name is kept, and each clear resolves it afresh. The choice carries over to
            // later command buffers run with the same log, until another record or a new context
            // changes it.
            log_.currentTarget.assign(record.name);
            return;
        case CommandKind::ClearRenderTarget:
            // Targets store colour only, so a clear that leaves colour alone has nothing to do
            // here.
            if (!record.clearColor || !camera_) return;
            if (RenderTarget* target = RenderTargets::Resolve(*camera_, log_.currentTarget))
                target->Fill(record.color);
            return;
        case CommandKind::Blit: {
            if (!camera_) return;
            RenderTarget* source = RenderTargets::Resolve(*camera_, record.name);
            RenderTarget* destination = RenderTargets::Resolve(*camera_, record.destination);
            // A blit that names a temporary not acquired, or already released, is skipped.
            if (!source || !destination) return;
            const Material* material = record.material.Get();
            // Without a material, or with one whose shader has no registered function, the blit
            // falls back to a plain scaled copy.
            const BlitFunction* function =
                material ? RenderTargets::FindBlitFunction(material->shaderName()) : nullptr;
            if (function)
                (*function)(*source, *destination, *material, record.pass);
            else
                destination->CopyScaled(*source);
            return;
        }
        case CommandKind::DrawRenderers: {
            // Added even if nothing matches, so that list i always belongs to the i-th draw
            // request of the buffer.
            auto& drawn = executed.drawnRenderers.emplace_back();
            World::Get().ForEachAwakeBehaviour([&](Behaviour* behaviour) {
                auto* renderer = dynamic_cast<Renderer*>(behaviour);
                if (renderer && Drawn(*renderer, record.renderers)) drawn.emplace_back(renderer);
            });
            return;
        }
        default:
            // The remaining kinds go to SetGlobal, which ignores those that set no global.
            RenderTargets::SetGlobal(record);
            return;
    }
}

// The reference lasts until a later call replaces the target, for example after the camera's pixel
// size changes; the new one starts clear. Ask again rather than keep it.
RenderTarget& RenderTargets::CameraTarget(const Camera& camera) {
    // A camera seen for the first time gets an empty slot here, whose null target leads into the
    // rebuild below.
    auto& slot = State().cameraTargets[&camera];
    // RenderTarget throws for a size below 1, so a camera reporting 0 x 0 gets a 1 x 1 target.
    const RenderTextureDescriptor wanted{std::max(1, camera.pixelWidth()),
                                         std::max(1, camera.pixelHeight()), 24,
                                         RenderTextureFormat::Default, FilterMode::Bilinear};
    // A camera destroyed and another made at its address gets a fresh target.
    if (!slot.second || slot.first.Get() != &camera || !(slot.second->descriptor() == wanted)) {
        // The const is dropped only because Ref holds a non-const pointer.
        slot.first = const_cast<Camera*>(&camera);
        slot.second = std::make_unique<RenderTarget>(wanted);
    }
    return *slot.second;
}

RenderTarget* RenderTargets::Temporary(std::string_view name) {
    auto& temporaries = State().temporaries;
    auto it = temporaries.find(name);
    return it == temporaries.end() ? nullptr : it->second.get();
}

std::vector<std::string> RenderTargets::UnreleasedTemporaries() {
    std::vector<std::string> names;
    for (const auto& [name, target] : State().temporaries) names.push_back(name);
    return names;
}

RenderTarget* RenderTargets::Resolve(const Camera& camera, std::string_view name) {
    // Tested first, so a temporary stored under the camera target's name cannot be reached through
    // here.
    if (name == kCameraTargetName) return &CameraTarget(camera);
    return Temporary(name);
}

void RenderTargets::Acquire(std::string_view name, const RenderTextureDescriptor& descriptor) {
    auto& temporaries = State().temporaries;
    auto it = temporaries.find(name);
    // A temporary asked for again keeps its pixels while its size holds.
    if (it != temporaries.end() && it->second->descriptor() == descriptor) return;
    // Built before the table is touched: if the size is out of range and this throws, a target
    // already under the name stays as it was.
    auto target = std::make_unique<RenderTarget>(descriptor);
    if (it == temporaries.end())
        temporaries.emplace(std::string(name), std::move(target));
    else
        it->second = std::move(target);
}

void RenderTargets::ReleaseTemporary(std::string_view name) {
    auto& temporaries = State().temporaries;
    auto it = temporaries.find(name);
    // Releasing a name that is not held does nothing. Otherwise the target is destroyed at once,
    // and pointers to it die with it.
    if (it != temporaries.end()) temporaries.erase(it);
}

void RenderTargets::RegisterBlitFunction(std::string shaderName, BlitFunction function) {
    State().blitFunctions[std::move(shaderName)] = std::move(function);
}

const BlitFunction* RenderTargets::FindBlitFunction(std::string_view shaderName) {
    auto& functions = State().blitFunctions;
    auto it = functions.find(shaderName);
    // An empty function counts as none, so registering one returns a shader to the plain scaled
    // copy.
    return it == functions.end() || !it->second ? nullptr : &it->second;
}

void RenderTargets::SetShaderTags(std::string shaderName, std::vector<std::string> tags) {
    // Replaces the shader's whole tag list instead of adding to it.
    State().shaderTags[std::move(shaderName)] = std::move(tags);
}

bool RenderTargets::ShaderHasTag(std::string_view shaderName, std::string_view tag) {
    auto& tags = State().shaderTags;
    auto it = tags.find(shaderName);
    if (it == tags.end()) return false;
    return std::find(it->second.begin(), it->second.end(), tag) != it->second.end();
}

float RenderTargets::GlobalFloat(std::string_view name) {
    return Read(State().floats, name);
}
int32_t RenderTargets::GlobalInt(std::string_view name) {
    return Read(State().ints, name);
}
Vector4 RenderTargets::GlobalVector(std::string_view name) {
    return Read(State().vectors, name);
}
Color RenderTargets::GlobalColor(std::string_view name) {
    return Read(State().colors, name);
}
std::string RenderTargets::GlobalTexture(std::string_view name) {
    return Read(State().textures, name);
}
bool RenderTargets::IsGlobalKeywordEnabled(std::string_view keyword) {
    return State().keywords.contains(keyword);
}

void RenderTargets::SetGlobal(const CommandBuffer::Record& record) {
    TargetState& s = State();
    switch (record.kind) {
        case CommandKind::SetGlobalFloat:
            Write(s.floats, record.name, record.floatValue);
            return;
        case CommandKind::SetGlobalInt:
            Write(s.ints, record.name, record.intValue);
            return;
        case CommandKind::SetGlobalVector:
            Write(s.vectors, record.name, record.vectorValue);
            return;
        case CommandKind::SetGlobalColor:
            Write(s.colors, record.name, record.color);
            return;
        case CommandKind::SetGlobalTexture:
            // What is stored is the name in the record's destination, not a pointer, so the entry
            // may outlive the target it names.
            Write(s.textures, record.name, record.destination);
            return;
        case CommandKind::EnableKeyword:
            if (!s.keywords.contains(record.name)) s.keywords.insert(record.name);
            return;
        case CommandKind::DisableKeyword: {
            auto it = s.keywords.find(record.name);
            if (it != s.keywords.end()) s.keywords.erase(it);
            return;
        }
        default:
            return;  // samples and draws change no state here
    }
}

void RenderTargets::Reset() {
    // Destroys the old state, so targets and blit functions obtained earlier must not be used
    // after this. Camera targets are made anew when next asked for.
    State() = TargetState{};
}

}  // namespace Orvel
