// Fills both world-map command tables from each input (records of every
// opcode, unknown opcodes, unregistered ids, NaN and infinite arguments,
// nils, strings, tables and booleans in the slots, misaligned records, huge,
// zero and negative buffer indexes, repeated dictionary keys) and runs the
// after-update passes of the entity and icon managers over two frames on a
// small map: entities with a model and collider, a widget tree with texts
// and images, attachments; icons from templates in two groups. The scripts'
// message handler may write more slots, move the index, clear the map or
// destroy what the managers hold. Every pass must end, and end within its
// table: at most one "holds no number" report per pass.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/HostState.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/render/Camera.h"
#include "engine/text/SdfFontAsset.h"
#include "engine/text/SdfSettings.h"
#include "mapui/Container.h"
#include "native/LuaEnv.h"
#include "support/MapWidgetLayer.h"
#include "support/SyntheticSdfFont.h"
#include "worldmap/WorldMapLodObjectMgr.h"
#include "worldmap/WorldMapObjectMgr.h"
#include "worldmap/support/WorldMapLodScene.h"
#include "worldmap/support/WorldMapObjectScene.h"

using namespace Orvel;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "worldmap_command_tables: %s\n", what);
    std::abort();
}

// Reads the input front to back; past its end every read answers 0.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
    int32_t I32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{U8()} << (8 * i);
        return static_cast<int32_t>(v);
    }
    double Raw() {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= uint64_t{U8()} << (8 * i);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

const char* const kValueTexts[] = {"",
                                   "12",
                                   "Castle",
                                   "Assets/Arts/UI/Textures/Common/btn_ok.png",
                                   "Assets/Nowhere/unknown.png",
                                   "\xE4\xB8\xAD\xE6\x96\x87",
                                   "a very long label that wraps and wraps and wraps"};
const char* const kWidgetNames[] = {
    "modelObject",     "uiModelView",      "None", "Text_name", "Image_icon", "Image_flag", "Group",
    "Group/Image_bar", "Group/Text_level", "Body", "Body/Flag", "Effect",     "Missing",    "",
    "Body/../Effect"};
constexpr int32_t kEntities = 5;
constexpr int32_t kAttachments = 3;
constexpr int32_t kIcons = 4;
constexpr int32_t kGroups = 2;
constexpr int kMaxRecords = 96;

// A slot's number: mostly small ids and flags, sometimes coordinates,
// anything a double holds (NaN, infinities, huge) or an int32 edge.
double Number(Bytes& in) {
    const uint8_t kind = in.U8();
    switch (kind % 8) {
        case 0:
        case 1:
        case 2:
            return kind / 8 % 16;
        case 3:
            return static_cast<int8_t>(in.U8()) * 0.75;
        case 4:
            return in.Raw();
        case 5:
            return in.I32();
        case 6: {
            static const double edges[] = {std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity(),
                                           2147483648.0,
                                           -2147483649.0,
                                           1e300,
                                           -0.0,
                                           0.5};
            return edges[kind / 8 % 8];
        }
        default:
            return in.I32() / 1024.0;
    }
}

// A slot that holds no number: nil, a numeric string, a table, a boolean.
void PushJunk(lua_State* L, uint8_t kind) {
    switch (kind % 4) {
        case 0:
            lua_pushnil(L);
            return;
        case 1:
            lua_pushstring(L, "12");
            return;
        case 2:
            lua_newtable(L);
            return;
        default:
            lua_pushboolean(L, 1);
            return;
    }
}

// Writes records into the table at the top of the stack from `slot` on;
// answers the slot after the last one written.
int64_t WriteRecords(Bytes& in, lua_State* L, int64_t slot, int maxOpcode, int (*length)(double)) {
    const int count = in.U8() % kMaxRecords;
    for (int i = 0; i < count && !in.empty(); ++i) {
        const uint8_t kind = in.U8();
        if (kind % 16 == 0) {  // a stray slot that shifts every record after it
            PushJunk(L, kind / 16);
            lua_rawseti(L, -2, slot++);
            continue;
        }
        const double opcode = kind % 16 == 1 ? Number(in) : 1 + in.U8() % maxOpcode;
        const double target = kind % 16 == 2 ? Number(in) : in.U8() % (kIcons + 3);
        const int n = length(opcode);
        lua_pushnumber(L, target);
        lua_rawseti(L, -2, slot);
        lua_pushnumber(L, opcode);
        lua_rawseti(L, -2, slot + 1);
        for (int a = 2; a < n; ++a) {
            if (kind % 16 == 3 && a == n - 1)
                PushJunk(L, kind / 16);
            else
                lua_pushnumber(L, Number(in));
            lua_rawseti(L, -2, slot + a);
        }
        slot += n;
    }
    return slot;
}

int32_t BufferIndex(Bytes& in, int64_t end) {
    const uint8_t mode = in.U8();
    switch (mode % 8) {
        case 0:
        case 1:
        case 2:
            return static_cast<int32_t>(end);
        case 3:
            return 1;
        case 4:
            return mode % 2 ? 0 : -static_cast<int32_t>(mode);
        case 5:
            return std::numeric_limits<int32_t>::max();
        case 6:
            return static_cast<int32_t>(end) + mode / 8 % 8 - 3;
        default:
            return in.I32();
    }
}

// A dictionary list: the fixed texts under keys 1.., then a few keys the
// input picks (repeats included), some of them not integers.
Lua::Table List(Lua::Env& env, Bytes& in, const char* const* texts, size_t count) {
    Lua::Table t = env.NewTable();
    for (size_t i = 0; i < count; ++i) t.Set(static_cast<int32_t>(i + 1), texts[i]);
    const int extra = in.U8() % 4;
    for (int i = 0; i < extra; ++i) {
        const uint8_t key = in.U8();
        if (key % 5 == 0)
            t.Set(key / 5 + 0.5, texts[key % count]);
        else
            t.Set(static_cast<int32_t>(key % 32) - 4, texts[key % count]);
    }
    return t;
}

// What the scripts do when a manager's message arrives.
struct Handler {
    uint8_t action = 0;
    int32_t index = 0;
    std::vector<uint8_t> bytes;  // records the handler writes
};

struct Run {
    Lua::Env* env = nullptr;
    WorldMapObjectScene* entities = nullptr;
    WorldMapLodScene* icons = nullptr;
    Lua::Table entityTable, iconTable;
    Handler onEntities, onIcons;
    // Held weakly: the clearing and the handler destroy them.
    Ref<GameObject> uiRoot, attachRoot;
    int reports = 0;  // "holds no number" lines seen
};
Run* current = nullptr;

void Clear(Run& run) {
    // The facade's clearing: both flags down first, then both managers.
    run.entities->mgr->SetRefreshTag(false);
    run.icons->mgr->SetRefreshTag(false);
    run.entities->mgr->ClearAllWorldMapObject();
    run.icons->mgr->ClearAllWorldMapObject();
}

void OnMessage(int32_t id) {
    if (!current) return;
    Run& run = *current;
    const bool entities = id == WorldMapObjectMgr::kRefreshMessage;
    Handler& h = entities ? run.onEntities : run.onIcons;
    switch (h.action % 6) {
        case 1: {
            Bytes in(h.bytes.data(), h.bytes.size());
            lua_State* L = run.env->L();
            const Lua::Table& table = entities ? run.entityTable : run.iconTable;
            table.Push(L);
            const int64_t end = WriteRecords(
                in, L, 1, entities ? 21 : 14,
                entities ? &WorldMapObjectMgr::RecordLength : &WorldMapLodObjectMgr::RecordLength);
            lua_pop(L, 1);
            (entities ? run.entities->mgr->buffer : run.icons->mgr->buffer).bufferIndex =
                static_cast<int32_t>(end);
            return;
        }
        case 2:
            (entities ? run.entities->mgr->buffer : run.icons->mgr->buffer).bufferIndex = h.index;
            return;
        case 3:
            Clear(run);
            return;
        case 4:
            if (WorldMapObject* e = run.entities->Entity(1 + h.index % kEntities))
                Object::DestroyImmediate(e->modelView.Get());
            return;
        default:
            return;
    }
}

// Built once: the environment, its message handler and the text font (made
// again after the engine's periodic reset).
struct Process {
    Process() {
        Debug::SetOutputEnabled(false);
        HostState::CurrentEnv = &env;
        env.Bind("Host.FuzzOnMessage", [](int32_t id) { OnMessage(id); });
        env.DoString("function HostCallLuaMsgFunc(id) Host.FuzzOnMessage(id) end");
        Application::AddLogMessageReceivedThreaded(
            [](const std::string& message, const std::string&, LogType type) {
                if (current && type == LogType::Error &&
                    message.find("of the command table holds no number") != std::string::npos)
                    ++current->reports;
            });
    }
    SdfFontAsset* Font() {
        if (font.IsNull()) font = TestSupport::MakeSyntheticSdfFont();
        return font.Get();
    }

    Lua::Env env;
    Ref<SdfFontAsset> font;
    int runs = 0;
};

Handler ReadHandler(Bytes& in) {
    Handler h;
    h.action = in.U8();
    h.index = in.U8() % 2 ? in.I32() : in.U8();
    const int n = in.U8() % 48;
    for (int i = 0; i < n; ++i) h.bytes.push_back(in.U8());
    return h;
}

// The map: a widget layer with a world container, the entity and icon
// managers, entities, attachments and icons.
GameObject* BuildMap(Run& run, Bytes& in, SdfFontAsset* font) {
    const TestSupport::MapWidgetLayer layer = TestSupport::MakeMapWidgetLayer();
    GameObject* map = layer.map;
    MapUI::Container* world = layer.worldContainer;
    map->SetActive(true);

    run.entities->Build(map, world, font, WorldMapObjectScene::MakeCamera());
    run.icons->Build(map, world, font, WorldMapLodScene::MakeCamera());
    // The cameras go with the map.
    for (Camera* camera : {run.entities->mgr->mainCamera.Get(), run.icons->mgr->mainCamera.Get()})
        camera->transform()->SetParent(map->transform(), false);

    Lua::Env& env = *run.env;
    WorldMapObjectMgr& mgr = *run.entities->mgr;
    WorldMapLodObjectMgr& lod = *run.icons->mgr;
    const size_t values = std::size(kValueTexts), widgets = std::size(kWidgetNames);
    try {
        mgr.InitMgr(run.entities->canvas, 1280, 720, 1 + in.U8() % 3, run.entityTable,
                    List(env, in, kValueTexts, values), List(env, in, kWidgetNames, widgets));
    } catch (const std::invalid_argument&) {
    }
    try {
        lod.InitLodObjectMgr(run.iconTable, List(env, in, kValueTexts, values),
                             List(env, in, kWidgetNames, widgets), kGroups);
    } catch (const std::invalid_argument&) {
    }
    for (int i = in.U8() % 3; i > 0; --i) {
        try {
            mgr.AddVauleStrDic(in.U8() % 12, kValueTexts[in.U8() % values]);
            lod.AddVauleStrDic(in.U8() % 12, kValueTexts[in.U8() % values]);
        } catch (const std::invalid_argument&) {
        }
    }

    for (int32_t id = 1; id <= kEntities; ++id) {
        const std::string name = "e" + std::to_string(id);
        GameObject* model = id % 4 != 3 ? run.entities->MakeModel(name) : nullptr;
        GameObject* tree = id % 4 != 2 ? run.entities->MakeWidgetTree(name) : nullptr;
        mgr.CreateWorldMapObjectNew(id, model, tree);
    }
    for (int32_t id = 1; id <= kAttachments; ++id)
        mgr.CreateWorldMapAttachment(id, run.entities->MakeAttachment("a" + std::to_string(id)));
    for (int32_t id = 1; id <= kIcons; ++id) lod.CreateLodObject(id % 4, id, id % kGroups);
    run.uiRoot = run.entities->uiRoot->gameObject();
    run.attachRoot = run.entities->attachRoot0->gameObject();
    return map;
}

// Things the scripts or the clearing destroyed from outside before a pass.
void DestroySome(Run& run, uint8_t what) {
    if (what & 1) Object::DestroyImmediate(run.uiRoot.Get());
    if (what & 2)
        if (WorldMapObject* e = run.entities->Entity(1))
            Object::DestroyImmediate(e->uiWorldView.Get());
    if (what & 4) Object::DestroyImmediate(run.attachRoot.Get());
    if (what & 8)
        if (WorldMapLodObject* icon = run.icons->mgr->Find(1))
            Object::DestroyImmediate(icon->root.Get() ? icon->root->gameObject() : nullptr);
}

void Frame(Run& run, Bytes& in) {
    lua_State* L = run.env->L();
    WorldMapObjectMgr& mgr = *run.entities->mgr;
    WorldMapLodObjectMgr& lod = *run.icons->mgr;
    run.entityTable.Push(L);
    const int64_t entityEnd = WriteRecords(in, L, 1, 21, &WorldMapObjectMgr::RecordLength);
    lua_pop(L, 1);
    run.iconTable.Push(L);
    const int64_t iconEnd = WriteRecords(in, L, 1, 14, &WorldMapLodObjectMgr::RecordLength);
    lua_pop(L, 1);
    mgr.SetBufferIndex(BufferIndex(in, entityEnd));
    lod.SetBufferIndex(BufferIndex(in, iconEnd));
    const uint8_t flags = in.U8();
    mgr.SetRefreshTag(flags & 1);
    lod.SetRefreshTag(flags & 2);
    if (flags & 4) DestroySome(run, in.U8());
    if (flags & 8) mgr.CameraChange();
    if (flags & 16) lod.CameraChangeLodUpdate(static_cast<float>(Number(in)));

    run.reports = 0;
    Engine::RunFrame(0.1f);
    if (run.reports > 2) Fail("a pass reported more than one slot without a number");
    if (mgr.buffer.refreshTag || lod.buffer.refreshTag) Fail("a pass left its flag up");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Process process;
    if (!SdfSettings::instance()) SdfSettings::SetInstance(SdfSettings::Create("settings"));
    Bytes in(data, size);
    WorldMapObjectScene entities;
    WorldMapLodScene icons;
    Run run;
    run.env = &process.env;
    run.entities = &entities;
    run.icons = &icons;
    run.entityTable = process.env.NewTable();
    run.iconTable = process.env.NewTable();
    const Ref<GameObject> map = BuildMap(run, in, process.Font());
    run.onEntities = ReadHandler(in);
    run.onIcons = ReadHandler(in);

    current = &run;
    Frame(run, in);
    if (!in.empty()) Frame(run, in);
    current = nullptr;

    // A fresh engine now and then; between resets only the map goes (with
    // one frame that releases its memory), so the font is made once.
    Object::DestroyImmediate(map.Get());
    if (++process.runs % 256 == 0) {
        SdfSettings::SetInstance(nullptr);
        Engine::Reset();
    } else {
        Engine::RunFrame(0.1f);
    }
    return 0;
}
