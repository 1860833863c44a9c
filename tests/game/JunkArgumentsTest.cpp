// Everything a script can reach, called with wrong types, counts and sizes:
// nil, NaN, huge and negative integers, huge texts, wrong types, callbacks
// that raise, objects of other classes and objects already disposed. Each
// call must end in a result or a script error; a crash ends the test run.
// The sanitizer build is where this suite earns its keep.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/EngineObjectBinding.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "engine/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/rendering/ScriptableRenderContext.h"
#include "engine/rendering/ScriptableRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "game/GameFlowFixture.h"
#include "graphics/passes/ScriptRenderObjects.h"
#include "mapui/Container.h"
#include "mapui/MapImage.h"
#include "mapui/text/MapSdfText.h"
#include "sdk/core/AnalyticsEcho.h"
#include "sdk/game/IAPMgr.h"
#include "sdk/game/IMCallBack.h"
#include "sdk/game/RewardedAdDelegateImp.h"
#include "sdk/modules/ParamTableObject.h"
#include "sdk/modules/ZDRProductInfo.h"
#include "ui/input/CustomMouseEvent.h"
#include "ui/input/InputExt.h"
#include "ui/input/ItemOnDrag.h"
#include "ui/input/UIPointerEvent.h"
#include "ui/layout/CustomLayoutSize.h"
#include "ui/layout/CustomVerticalLayoutGroup.h"
#include "ui/scroll/CustomScroll.h"
#include "ui/scroll/CustomScrollRect.h"
#include "ui/scroll/ScrollHeader.h"
#include "worldmap/SceneViewManager.h"
#include "worldmap/WorldCameraSystem.h"
#include "worldmap/WorldMapLodObjectMgr.h"
#include "worldmap/WorldMapObjectMgr.h"
#include "worldmap/pathfind/WorldMapPathFind.h"
#include "worldmap/pathfind/WorldMapTileMaskData.h"

namespace {

// Members that end or restart what runs, and so cannot be called in the
// middle of a sweep: the quit and restart paths have their own tests.
const std::vector<std::string> kSkipped = {
    "Host.Orvel.Application.Quit",
    "Host.gameFlowObject:GotoUpdateScene",
    "Host.gameFlowObject:QuitWhenCompile",
};

// The built-in modules scripts require.
const std::vector<std::string> kModules = {"crypt",       "xxtea",     "cjson",      "lpeg",
                                           "sproto.core", "luaconfig", "sharearray", "tableaccess"};

// Walks Host and the built-in modules and calls every function, constructor
// and method with every list of junk arguments, and reads and writes every
// property with junk. Methods get wrong selves, an object of another class,
// then their own object with junk. Results that are host objects join the
// sweep, one object per class.
//
// `members` sweeps everything twice over, `dispose` disposes and destroys
// every object and singleton it can, `objects` sweeps the objects again (now
// disposed or destroyed), `report` answers the members called, the number of
// calls and the skipped members met.
constexpr const char* kSweep = R"lua(
return function(skipped, modules)
local skip = {}
for _, name in ipairs(skipped) do skip[name] = true end
local trace = os.getenv("JUNK_ARGUMENTS_TRACE")

local big = string.rep("x", 1 << 20)
local raising = function() error("raised by a junk callback") end
local pack = table.pack
local junk = {
    pack(), pack(nil), pack(0 / 0), pack(math.huge), pack(-math.huge), pack(math.maxinteger),
    pack(math.mininteger), pack(-1), pack(2 ^ 31), pack(-2147483649), pack(2 ^ 63), pack(0.5),
    pack(big), pack(string.rep("e", 50000)), pack(""), pack("\0\255\n"), pack({}),
    pack({1, nil, 3, n = -1}), pack(true), pack(raising), pack(coroutine.create(raising)),
    pack(nil, nil, nil, nil), pack(0 / 0, 0 / 0, 0 / 0), pack(-1, -1, -1, -1),
    pack(math.maxinteger, math.maxinteger, math.maxinteger), pack("x", big),
    pack({}, {}, {}), pack(raising, raising, raising),
    pack("", -1, 0 / 0, {}, true, raising, big, math.mininteger, nil, 1),
    -- Well-formed enough for constructors that need texts or numbers, so
    -- their classes join the sweep.
    pack(1), pack(1, "x"), pack("1.2.3"), pack("1", "2", "3", "4", "5", {}),
}

local called, calls, skippedMet = {}, 0, {}
local objects, classSeen = {}, {}
local destroyers = {}

local function note(value)
    if type(value) ~= "userdata" then return end
    local mt = getmetatable(value)
    if type(mt) ~= "table" or classSeen[mt] or mt.__name == "host function" then return end
    classSeen[mt] = true
    objects[#objects + 1] = value
end

local function try(name, fn, args)
    if trace then io.stderr:write(name, "\n") end
    calls = calls + 1
    local results = pack(pcall(fn, table.unpack(args, 1, args.n)))
    if results[1] then
        for i = 2, results.n do note(results[i]) end
    end
end

local function skips(name)
    if skip[name] then skippedMet[name] = true end
    return skip[name]
end

local function sortedKeys(t)
    local keys = {}
    for k in pairs(t) do keys[#keys + 1] = k end
    table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
    return keys
end

local function callWithJunk(name, fn, first)
    if skips(name) then return end
    called[#called + 1] = name
    for _, args in ipairs(junk) do
        if first ~= nil then args = pack(first, table.unpack(args, 1, args.n)) end
        try(name, fn, args)
    end
end

-- Reads a property, writes each junk value to it, and puts back what it held.
local function sweepProperty(name, target, key, settable)
    if skips(name) then return end
    called[#called + 1] = name
    try(name, function() note(target[key]) end, pack())
    if not settable then return end
    local ok, old = pcall(function() return target[key] end)
    for _, args in ipairs(junk) do
        try(name, function() target[key] = args[1] end, pack())
    end
    if ok then pcall(function() target[key] = old end) end
end

-- A table the binding layer keeps as a closure's upvalue (its getters and
-- setters), or nothing.
local function upvalueTable(fn, index)
    if type(fn) ~= "function" then return nil end
    local _, value = debug.getupvalue(fn, index)
    if type(value) == "table" then return value end
    return nil
end

local function sweepTable(t, path, seen)
    if seen[t] then return end
    seen[t] = true
    for _, key in ipairs(sortedKeys(t)) do
        local value = rawget(t, key)
        local name = path .. "." .. tostring(key)
        if type(value) == "function" then
            callWithJunk(name, value)
            if key == "DestroyInstance" then destroyers[#destroyers + 1] = value end
        elseif type(value) == "table" then
            sweepTable(value, name, seen)
        end
    end
    local mt = getmetatable(t)
    if type(mt) ~= "table" then return end
    if rawget(mt, "__call") then callWithJunk(path .. "()", function(...) return t(...) end) end
    local getters = upvalueTable(rawget(mt, "__index"), 1) or {}
    local setters = upvalueTable(rawget(mt, "__newindex"), 1) or {}
    for _, key in ipairs(sortedKeys(getters)) do
        sweepProperty(path .. "." .. key, t, key, setters[key] ~= nil)
    end
end

-- An object's class and its bases: methods by name, getters, setters.
local function members(object)
    local mt = getmetatable(object)
    local index = rawget(mt, "__index")
    local methods = type(index) == "table" and index or upvalueTable(index, 1)
    local found, seen = {}, {}
    while type(methods) == "table" and not seen[methods] do
        seen[methods] = true
        for _, key in ipairs(sortedKeys(methods)) do
            local fn = rawget(methods, key)
            if type(fn) == "function" and not found[key] then found[key] = fn end
        end
        local up = getmetatable(methods)
        methods = type(up) == "table" and rawget(up, "__index") or nil
    end
    return tostring(mt.__name), found, upvalueTable(index, 2) or {},
        upvalueTable(rawget(mt, "__newindex"), 1) or {}
end

-- The metamethods a script can reach through getmetatable, but the
-- collector's own.
local function metamethods(object)
    local found = {}
    for _, key in ipairs(sortedKeys(getmetatable(object))) do
        local fn = rawget(getmetatable(object), key)
        if type(fn) == "function" and key ~= "__gc" and key ~= "__close" then found[key] = fn end
    end
    return found
end

local function sweepObject(object, other)
    local class, methods, getters, setters = members(object)
    for _, set in ipairs({methods, metamethods(object)}) do
        for _, key in ipairs(sortedKeys(set)) do
            local name = "Host." .. class .. ":" .. tostring(key)
            callWithJunk(name, set[key])  -- a wrong self
            if not skip[name] then try(name, set[key], pack(other)) end
            callWithJunk(name, set[key], object)
        end
    end
    for _, key in ipairs(sortedKeys(getters)) do
        sweepProperty("Host." .. class .. "." .. tostring(key), object, key, setters[key] ~= nil)
    end
end

local function sweepObjects()
    local i = 1
    while i <= #objects do  -- the sweep may add objects
        sweepObject(objects[i], objects[(i % #objects) + 1])
        i = i + 1
    end
end

local sweep = {}
function sweep.members()
    sweepTable(Host, "Host", {})
    for _, module in ipairs(modules) do sweepTable(require(module), module, {}) end
    sweepObjects()
    sweepObjects()
end
function sweep.dispose()
    for _, object in ipairs(objects) do
        local class, methods = members(object)
        for _, key in ipairs(sortedKeys(methods)) do
            local name = "Host." .. class .. ":" .. key
            if (key:find("Dispose") or key:find("UnInit") or key:find("Destroy")) and
                not skips(name) then
                try(name, methods[key], pack(object))
            end
        end
    end
    for _, destroy in ipairs(destroyers) do try("DestroyInstance", destroy, pack()) end
    -- What the collector would do, done early: the objects stay reachable.
    for _, object in ipairs(objects) do
        local gc = rawget(getmetatable(object), "__gc")
        if type(gc) == "function" then try("__gc", gc, pack(object)) end
    end
end
sweep.objects = sweepObjects
-- An object no member of Host returns joins the sweep this way.
sweep.adopt = note
function sweep.report()
    local met = {}
    for name in pairs(skippedMet) do met[#met + 1] = name end
    table.sort(met)
    return table.concat(called, "\n"), calls, table.concat(met, "\n")
end
return sweep
end
)lua";

// Runs scripts in a started environment, from a working directory inside the test's own data
// folder. The environment, the working directory and the input test mode outlast a single call, so
// what a sweep changes there has to be put back in TearDown.
class JunkArgumentsTest : public GameFlowTest {
protected:
    // The base goes first because it makes files_, whose data folder holds the working directory.
    // The directory is changed before the launch, so a relative path used by the start already
    // lands there. The main script is added before Launch, which writes the catalogue from the
    // files added so far.
    void SetUp() override {
        GameFlowTest::SetUp();
        // gamehost's echo reads every event the scripts report.
        Zendri::SDK::AnalyticsEcho::Install();
        // Junk paths are relative: they land in a folder of the test's own.
        previousDir_ = std::filesystem::current_path();
        workDir_ = std::filesystem::path(files_->data()) / "junk-cwd";
        std::filesystem::create_directories(workDir_);
        std::filesystem::current_path(workDir_);
        // The update function is there and does nothing, so the frames run later by the sweep
        // carry out what the junk calls left behind, without script work of the test's own.
        Script("main", "function HostCallLuaUpdate(dt) end");
        Launch();
    }
    void TearDown() override {
        // The working directory belongs to the whole process. It is left before the base drops
        // files_, since the folder lies below files_->data(), and later tests in the run would
        // otherwise resolve relative paths there.
        std::filesystem::current_path(previousDir_);
        InputExt::set_openTestMode(false);  // process-wide: the sweep switched it on
        GameFlowTest::TearDown();
    }

    // Runs `code` under pcall: "ok", or "error: " and the script error.
    static std::string Outcome(const std::string& code) {
        // The snippet becomes the body of a function called by pcall, so it may hold several
        // statements and end in a return, whose value is dropped. tostring is needed because a
        // script may raise a value that is not a text. A syntax error in the snippet is not turned
        // into an "error: " text: it stops the whole chunk from compiling, before pcall runs.
        return Eval<std::string>("local ok, err = pcall(function() " + code +
                                 " end) return ok and 'ok' or ('error: ' .. tostring(err))");
    }

    // The directory to return to; the value is read before the change, so it must not be set again
    // during the test.
    std::filesystem::path previousDir_;
    std::filesystem::path workDir_;
};

// One call and what it must end in. A row with "ok" has to match the outcome exactly; other rows
// give a part of the message, so the prefix with the position and function name may vary.
struct Snippet {
    const char* code;
    // "ok", or a part of the script error.
    const char* outcome;
};

// Calls that crashed the host: a backtracking regex over a long event name,
// presized tables of gigabytes, and library counts narrowed to int.
const Snippet kFormerCrashes[] = {
    {"Host.Utils.ReportEvent(string.rep('e', 50000))", "ok"},
    {"Host.Utils.ReportEvent(string.rep('e', 50000), {k = string.rep('v', 50000)})", "ok"},
    {"Host.Utils.ZDRReportEvent(string.rep('\"', 50000), {k = 'v'})", "ok"},
    {"Host.Zendri.SDK.ZendriEventReport.ZDRReportEvent(string.rep('e', 50000))", "ok"},
    {"assert(type(require('luaconfig').createtable(-2147483649, -2147483649)) == 'table')", "ok"},
    {"require('luaconfig').createtable(5e7)", "size beyond 16777216"},
    {"require('luaconfig').createtable(0, 2^31)", "size beyond 16777216"},
    {"require('lpeg').P(2^31)", "character count beyond 2^20"},
    {"require('lpeg').B(2^31)", "character count beyond 2^20"},
    {"require('lpeg').P(2^30)", "character count beyond 2^20"},
    {"local lpeg = require('lpeg') return lpeg.P('a')^(2^31)", "repetition count beyond 2^20"},
    {"require('cjson').decode_max_depth(2^30)", "expected integer between 1 and 1000"},
    {"require('cjson').decode_max_depth(-2147483649)", "expected integer between 1 and 1000"},
    {"require('cjson').encode_max_depth(2^30)", "expected integer between 1 and 1000"},
    {"local cjson = require('cjson') pcall(cjson.decode_max_depth, 2^30) "
     "return cjson.decode(string.rep('[', 1000000))",
     "too many nested"},
};

// The numbers in the table sit at the edges of 32-bit integers. 2^31 is 2147483648, one more than
// the largest 32-bit int, and narrowing makes it -2147483648; -2147483649 narrows to 2147483647.
// The limits have to be checked on the wide value for the rows to get their messages. The last row
// swallows the refusal of a depth of 2^30 and then decodes a million open brackets, which shows
// that the refused call left the old depth limit in force.
TEST_F(JunkArgumentsTest, FormerCrashesAreScriptErrorsOrResults) {
    for (const Snippet& s : kFormerCrashes) {
        const std::string outcome = Outcome(s.code);
        // Wrapping the literal in a string compares the text; comparing the two char pointers
        // would compare addresses.
        if (std::string(s.outcome) == "ok")
            EXPECT_EQ(outcome, "ok") << s.code;
        else
            EXPECT_NE(outcome.find(s.outcome), std::string::npos) << s.code << ": " << outcome;
    }
    // An "ok" from the script does not prove that the event was read in full. The log entry is
    // therefore compared with all 50000 characters of the name, so a shortened one fails. One
    // matching entry is enough, as several rows report that name.
    bool echoedLongName = false;
    for (const auto& entry : log.entries())
        echoedLongName |= entry.message == "analytics event " + std::string(50000, 'e');
    EXPECT_TRUE(echoedLongName) << "the echo read the long name whole";
}

// The phases build on each other: objects are handed to the sweep, members are called, frames run
// what was started, objects are disposed and destroyed, and the dead objects are swept again.
// Single calls are not judged, because either a result or a script error is fine. The test fails
// by crashing, by leaving an environment that no longer runs scripts, or by a member list that is
// shorter than expected.
TEST_F(JunkArgumentsTest, EveryMemberTakesJunkWithoutCrashing) {
    // The chunk returns one function, which is the first result of DoString. With the environment
    // variable JUNK_ARGUMENTS_TRACE set, the script writes each member's name to the error stream
    // before calling it. After a crash, the last name printed is the member that caused it.
    const auto make = Env().DoString(kSweep, "junk sweep").front().As<Lua::Function>();
    // The returned table's functions share their state as upvalues: the objects found, the classes
    // seen, the names called and the count. The phases must go through this one table, since
    // calling `make` again would start with empty lists. The skipped names become a set that is
    // looked up before a member is called.
    const auto sweep = make.Call<Lua::Table>(kSkipped, kModules);
    // Only an s1_async body is handed a cancellation token.
    sweep.Get<Lua::Function>("adopt").Call(Env()
                                               .DoString(R"(
        local token
        local tab = Host.CSTab()
        tab.s1_async = function(t, runToken)
            token = runToken
            return Host.Framework.FileUtils.DeleteDirectoryAsync("seed")
        end
        tab:_OnLuaStart({})
        return token
    )")
                                               .at(0));
    // Scene objects reach scripts from the host (an instance, a parent); they
    // are destroyed before the sweep of disposed objects.
    Orvel::GameObject* scene = Orvel::GameObject::Create("Junk");
    // The child goes when its parent is destroyed, so this one tree supplies a game object and a
    // transform that are both dead in the last sweep.
    Orvel::GameObject::Create("JunkChild")->transform()->SetParent(scene->transform());
    // The sweep keeps the first object it meets of each class and ignores later ones. Objects
    // handed over before the members phase are thus the ones that get the junk, in place of
    // whatever object of that class a call returns later.
    sweep.Get<Lua::Function>("adopt").Call(scene);
    // Hands over the child's transform and not the root's, so the transform under test has a
    // parent that junk calls can change or remove.
    sweep.Get<Lua::Function>("adopt").Call(scene->transform()->GetChild(0));
    // The world map's camera system sits on the map camera.
    Orvel::GameObject* mapCamera = Orvel::GameObject::Create("JunkMapCamera");
    sweep.Get<Lua::Function>("adopt").Call(mapCamera->AddComponent<Orvel::Camera>());
    sweep.Get<Lua::Function>("adopt").Call(mapCamera->AddComponent<WorldCameraSystem>());
    // The world-map view with its path finder over a small walk mask and area map.
    auto pathMask = std::make_shared<WorldMapTileMaskData>();
    pathMask->cellSize = 1;
    pathMask->width = pathMask->height = 4;
    // One entry for each cell: width 4 times height 4 makes 16. Change the three together, because
    // the array carries no dimensions of its own. A grid this small puts nearly all junk
    // coordinates outside it, which is where the range checks are needed.
    pathMask->maskArray.assign(16, 1);
    // A component added to an active object starts at once. The object is switched off so that the
    // path finder and the view start only at SetActive(true), with both data fields filled in.
    mapCamera->SetActive(false);
    mapCamera->AddComponent<WorldMapPathFind>()->tileMaskData = pathMask;
    // Mask and area map are the same shared object, so one grid serves both kinds of lookup.
    mapCamera->GetComponent<WorldMapPathFind>()->tileAreaData = pathMask;
    // Neither the view nor the path finder is handed to the sweep. Junk gets to them through the
    // static functions, such as Host.Utils.WorldMapFindPath, which would have nothing to work on
    // without these components.
    mapCamera->AddComponent<SceneViewManager>();
    mapCamera->SetActive(true);
    // The map's entity and icon managers, bare (no roots, no templates), so
    // the facade reaches them with junk; map widgets and a sprite as scripts
    // hold them.
    Orvel::GameObject* worldMap = Orvel::GameObject::Create("JunkWorldMap");
    worldMap->AddComponent<WorldMapObjectMgr>();
    worldMap->AddComponent<WorldMapLodObjectMgr>();
    // Unlike the two managers on the same object, the container is handed over, so its methods are
    // called on it directly.
    sweep.Get<Lua::Function>("adopt").Call(worldMap->AddComponent<MapUI::Container>());
    // Makes an object with a mesh filter and a mesh renderer already on it before the caller adds
    // the widget component. As children of the map object the widgets are destroyed along with it,
    // so they need no destroy call of their own below.
    auto widget = [worldMap](const char* name) {
        Orvel::GameObject* obj = Orvel::GameObject::Create(name);
        obj->transform()->SetParent(worldMap->transform());
        obj->AddComponent<Orvel::MeshFilter>();
        obj->AddComponent<Orvel::MeshRenderer>();
        return obj;
    };
    sweep.Get<Lua::Function>("adopt").Call(widget("JunkImage")->AddComponent<MapUI::MapImage>());
    sweep.Get<Lua::Function>("adopt").Call(widget("JunkText")->AddComponent<MapUI::MapSdfText>());
    // Texture and sprite are not attached to a game object, so destroying the scene objects does
    // not end them. That is why both are kept in variables and destroyed by name later. The
    // sprite's rectangle covers the whole 4 by 4 texture.
    Orvel::Texture2D* spriteTexture = Orvel::Texture2D::Create(4, 4, "JunkAtlas");
    Orvel::Sprite* sprite = Orvel::Sprite::Create(spriteTexture, {0, 0, 4, 4}, {0.5f, 0.5f});
    sweep.Get<Lua::Function>("adopt").Call(sprite);
    // The SDK's parameter tables reach scripts only in its messages and task results.
    sweep.Get<Lua::Function>("adopt").Call(std::make_shared<Zendri::SDK::ParamTableObject>(
        Zendri::SDK::ParamTable{{"k", "v"}, {"t", Zendri::SDK::ParamTable{{"n", 1}}}}));
    // The store component lives on a scene object; products and the ads
    // delegate reach scripts only in answers.
    Orvel::GameObject* store = Orvel::GameObject::Create("JunkStore");
    // The component has an object to itself, so destroying that object later ends the component
    // without touching what the sweep still needs.
    sweep.Get<Lua::Function>("adopt").Call(store->AddComponent<IAPMgr>());
    // The chat component sits on its own scene object.
    Orvel::GameObject* chat = Orvel::GameObject::Create("JunkChat");
    sweep.Get<Lua::Function>("adopt").Call(chat->AddComponent<IMCallBack>());
    sweep.Get<Lua::Function>("adopt").Call(std::make_shared<Zendri::SDK::ZDRProductInfo>());
    // The pointer is converted to the base class first, because the pointer's type decides under
    // which class the object reaches the script. The four callbacks are null, so junk calls also
    // meet a delegate with nothing to call.
    sweep.Get<Lua::Function>("adopt").Call(std::shared_ptr<Zendri::SDK::Ad::RewardedAdDelegate>(
        std::make_shared<RewardedAdDelegateImp>(nullptr, nullptr, nullptr, nullptr)));
    // The render objects a script pass's hooks are handed: a renderer, a
    // context and a command buffer lent for the sweep, the camera's data.
    auto renderer = std::make_shared<Orvel::ScriptableRenderer>("JunkRenderer");
    // Log, context and buffer are locals of the test, and the wrappers handed to the script refer
    // to them. They have to stay alive through the last sweep near the end, so do not move them
    // into an inner scope. The log comes first because the context is built on it.
    Orvel::CameraFrameLog renderLog;
    Orvel::ScriptableRenderContext renderContext(nullptr, renderLog);
    Orvel::CommandBuffer lentBuffer("JunkBuffer");
    sweep.Get<Lua::Function>("adopt").Call(std::make_shared<ScriptRenderer>(renderer));
    sweep.Get<Lua::Function>("adopt").Call(std::make_shared<ScriptRenderContext>(renderContext));
    // The buffer itself stays with the test; the script gets an object that stands for it.
    sweep.Get<Lua::Function>("adopt").Call(ScriptCommandBuffer::Lend(lentBuffer));
    sweep.Get<Lua::Function>("adopt").Call(std::make_shared<Orvel::RenderingData>());
    sweep.Get<Lua::Function>("adopt").Call(std::make_shared<Orvel::RenderTextureDescriptor>());
    // The pointer components sit on a UI object; pointer records reach
    // scripts only in their events.
    Orvel::GameObject* pointer = Orvel::GameObject::Create("JunkPointer");
    // Three pointer components share one object. Destroying that object ends them together, so in
    // the last sweep the script holds three dead components.
    sweep.Get<Lua::Function>("adopt").Call(pointer->AddComponent<Kiv::CustomUI::UIPointerEvent>());
    sweep.Get<Lua::Function>("adopt").Call(pointer->AddComponent<CustomMouseEvent>());
    sweep.Get<Lua::Function>("adopt").Call(pointer->AddComponent<ItemOnDrag>());
    sweep.Get<Lua::Function>("adopt").Call(std::make_shared<Orvel::PointerEventData>());
    // A list: a scroll rectangle over its content, with a header and a bar.
    Orvel::GameObject* list = Orvel::GameObject::Create("JunkList");
    auto* listContent =
        Orvel::GameObject::Create("JunkContent")->AddComponent<Orvel::RectTransform>();
    // With false the content keeps its local values under the new parent and is not moved to hold
    // its place in the world. The parent's RectTransform is added in the same statement and has to
    // exist before the list component is added below.
    listContent->SetParent(list->AddComponent<Orvel::RectTransform>(), false);
    auto* listHeader = Orvel::GameObject::Create("JunkHeader")->AddComponent<ScrollHeader>();
    auto* listBar = Orvel::GameObject::Create("JunkBar")->AddComponent<Orvel::Scrollbar>();
    // Header and bar are put under the list, so destroying the list object takes them along, and
    // the script is left with dead objects of these classes too.
    listHeader->transform()->SetParent(list->transform());
    listBar->transform()->SetParent(list->transform());
    auto* customList = list->AddComponent<CustomScrollRect>();
    // Content, header and bar are set before the list is handed over, so junk calls run the code
    // that works on them and do not stop at missing parts.
    customList->SetContent(listContent);
    customList->SetHeader(listHeader);
    customList->SetVerticalScrollbar(listBar);
    sweep.Get<Lua::Function>("adopt").Call(customList);
    sweep.Get<Lua::Function>("adopt").Call(listHeader);
    sweep.Get<Lua::Function>("adopt").Call(listBar);
    Orvel::GameObject* plainList = Orvel::GameObject::Create("JunkPlainList");
    plainList->AddComponent<Orvel::RectTransform>();
    // A plain scroll rectangle is needed next to the custom one because members are recorded under
    // the name of the object's own class, inherited ones included. Without it, names such as
    // Host.Orvel.ScrollRect:OnDrag would not appear in the report.
    sweep.Get<Lua::Function>("adopt").Call(plainList->AddComponent<Orvel::ScrollRect>());
    // A plain button: its click event reaches scripts as an event object.
    Orvel::GameObject* button = Orvel::GameObject::Create("JunkButton");
    button->AddComponent<Orvel::RectTransform>();
    // The event class has no object here. The sweep reads the property onClick, notes the host
    // object it gets and calls that object's members in turn, which is how
    // Host.Orvel.Events.Event:AddListener gets into the report.
    sweep.Get<Lua::Function>("adopt").Call(button->AddComponent<Orvel::Button>());
    // A slider and a collider; the collider also as its base class, whose
    // members it carries.
    Orvel::GameObject* controls = Orvel::GameObject::Create("JunkControls");
    sweep.Get<Lua::Function>("adopt").Call(controls->AddComponent<Orvel::Slider>());
    auto* collider = controls->AddComponent<Orvel::BoxCollider>();
    sweep.Get<Lua::Function>("adopt").Call(collider);
    // The same component is handed over twice. The cast gives it the base class's metatable, which
    // the sweep counts as another class, so the names under Host.Orvel.Collider are recorded as
    // well.
    sweep.Get<Lua::Function>("adopt").Call(static_cast<Orvel::Collider*>(collider));
    // A recycling list of one template over a column, showing a few items,
    // with an item record and a size record of its own.
    Orvel::GameObject* recycling = Orvel::GameObject::Create("JunkRecycling");
    // Built while inactive: the list needs its content, the layout on the content and a template
    // before it starts. Activating it comes after these steps, and the refresh after the
    // activation.
    recycling->SetActive(false);
    auto* recyclingContent =
        Orvel::GameObject::Create("JunkRecyclingContent")->AddComponent<Orvel::RectTransform>();
    recyclingContent->SetParent(recycling->AddComponent<Orvel::RectTransform>(), false);
    recyclingContent->gameObject()->AddComponent<CustomVerticalLayoutGroup>();
    recycling->AddComponent<Orvel::ScrollRect>()->SetContent(recyclingContent);
    auto* recyclingList = recycling->AddComponent<CustomScroll>();
    Orvel::GameObject* recyclingItem = Orvel::GameObject::Create("JunkRecyclingItem");
    recyclingItem->AddComponent<Orvel::RectTransform>()->SetSizeDelta({100, 40});
    recyclingItem->transform()->SetParent(recycling->transform());
    // The list makes its items from this template, which is 100 wide and 40 high. It has to be
    // registered before the list is switched on.
    recyclingList->itemRescources.emplace_back(recyclingItem);
    recycling->SetActive(true);
    // Five items give the list something to show, so junk indexes for adding or jumping meet a
    // filled list and not just an empty one.
    recyclingList->RefreshScroll(5);
    sweep.Get<Lua::Function>("adopt").Call(recyclingList);
    // A record that belongs to no list, so its methods also run without the links a list would
    // give it. The size record below is free in the same way.
    sweep.Get<Lua::Function>("adopt").Call(std::make_shared<CustomScroll::ItemInfo>());
    sweep.Get<Lua::Function>("adopt").Call(std::make_shared<CustomLayoutSize>());
    // Walks the Host table and the built-in modules, then sweeps the objects twice, the second
    // time in the state the first pass left them. There are 33 argument lists. A function is
    // called once with each; a method gets 33 calls with a wrong self, one on another object and
    // 33 on its own object, 67 in all. A writable property is read once, written 33 times and then
    // set back. Objects found on the way are appended to the list being walked, so they are swept
    // in the same pass.
    sweep.Get<Lua::Function>("members").Call();
    Frames(3);  // what the calls started or stored runs, callbacks that raise included
    // Calls the methods whose names contain Dispose, UnInit or Destroy, then each DestroyInstance
    // found, and last the collector's own metamethod. This runs before the host destroys its
    // objects, so those methods still meet objects that had not been destroyed by the lines below.
    // The script keeps its references, which lets the next sweep use what was just disposed.
    sweep.Get<Lua::Function>("dispose").Call();
    // DestroyImmediate takes effect at once, without waiting for the end of a frame. The script's
    // objects must refer to dead host objects by the time the next sweep begins.
    Orvel::Object::DestroyImmediate(scene);
    Orvel::Object::DestroyImmediate(mapCamera);
    Orvel::Object::DestroyImmediate(worldMap);
    // The sprite goes before the texture it was cut from.
    Orvel::Object::DestroyImmediate(sprite);
    Orvel::Object::DestroyImmediate(spriteTexture);
    Orvel::Object::DestroyImmediate(store);
    Orvel::Object::DestroyImmediate(chat);
    Orvel::Object::DestroyImmediate(pointer);
    Orvel::Object::DestroyImmediate(recycling);
    Orvel::Object::DestroyImmediate(list);
    Orvel::Object::DestroyImmediate(plainList);
    Orvel::Object::DestroyImmediate(button);
    Orvel::Object::DestroyImmediate(controls);
    // Lets work that was still under way when its objects were destroyed come to its end before
    // the members are called again.
    Frames(3);
    // The same script objects as before, now with disposed or destroyed host objects behind them.
    // Members must answer with a script error or a result and not reach into what is gone.
    sweep.Get<Lua::Function>("objects").Call();
    Frames(3);
    // A sweep can also do harm without crashing, for example by leaving the Lua stack or its
    // globals unusable. Running one small piece of code shows that the environment still works.
    EXPECT_EQ(Eval<int>("return 1 + 1"), 2) << "the environment still runs scripts";

    // The script returns three values, which arrive as a tuple. Names come as one text with a line
    // for each, so no table has to be converted.
    const auto [called, calls, skippedMet] =
        sweep.Get<Lua::Function>("report").Call<std::string, int64_t, std::string>();
    // A name is recorded each time its member is swept. A method of an object known from the start
    // is noted twice in each pass, with a wrong self and with its own, and there are three passes,
    // so it appears six times. The set brings that down to one.
    std::set<std::string> members;
    for (std::size_t start = 0; start < called.size();) {
        // Without a further line break, find answers npos, and min turns that into the length of
        // the text, so the last name is kept. For "ab\ncd", with length 5, the pieces are 0 to 2
        // and 3 to 5; then start is 6 and the loop ends. An empty text gives no names.
        const std::size_t end = std::min(called.find('\n', start), called.size());
        members.insert(called.substr(start, end - start));
        start = end + 1;
    }
    // A dot marks a static function or a property, a colon a method, and "()" a constructor. The
    // list guards the sweep itself: a binding that was renamed, or an object above that no longer
    // reaches the script, would otherwise just go untested without notice. The cancellation
    // token's names, for instance, appear only if the async body ran and stored its token before
    // the start call returned. When you add a class that scripts can reach, add one of its members
    // here.
    for (const char* member : {"Host.Utils.ReportEvent",
                               "Host.Utils.ZDRReportEvent",
                               "Host.Zendri.SDK.ZendriEventReport.ZDRReportEvent",
                               "luaconfig.createtable",
                               "lpeg.P",
                               "lpeg.B",
                               "cjson.decode_max_depth",
                               "Host.CSTab()",
                               "Host.CSTab:stop",
                               "Host.Framework.FileSystem.Instance",
                               "Host.UpdateVersion:Compare",
                               "Host.gameFlowObject:CustomLoader",
                               "Host.Common.Log.EnableLogInfo",
                               "Host.Orvel.Task:GetResult",
                               "Host.Orvel.Button.onClick",
                               "Host.Orvel.Events.Event:AddListener",
                               "Host.Orvel.Events.Event_Vector2:Invoke",
                               "Host.Utils.AddScrollListener",
                               "Host.Utils.ScreenPoint2LocalPointInRectangle",
                               "Host.Utils.WorldPointToLocalPointInRectangle",
                               "Host.Utils.UIPointToWorldPoint",
                               "Host.Utils.Rotate",
                               "Host.Utils.CalcRelativeImageBounds",
                               "Host.Utils.GetPointClickHandlerGo",
                               "Host.Orvel.Task.Exception",
                               "Host.Orvel.CancellationToken:ThrowIfCancellationRequested",
                               "Host.Orvel.CancellationToken.IsCancellationRequested",
                               "Host.Orvel.Transform:GetChild",
                               "Host.Orvel.GameObject.transform",
                               "Host.Orvel.GameObject:IsNull",
                               "Host.Orvel.GameObject:GetComponent",
                               "Host.Orvel.GameObject.layer",
                               "Host.Orvel.Transform.position",
                               "Host.Orvel.Transform.localRotation",
                               "Host.Orvel.Transform:SetParent",
                               "Host.Orvel.Camera.main",
                               "Host.Orvel.Camera:WorldToScreenPointExt",
                               "Host.Orvel.Camera:ScreenToWorldPointExt",
                               "Host.Orvel.Camera:ScreenPointToRayExt",
                               "Host.Orvel.Camera:GetComponent",
                               "Host.Orvel.AnimationCurve()",
                               "Host.Orvel.AnimationCurve:Evaluate",
                               "Host.Orvel.AnimationCurve:AddKey",
                               "Host.Orvel.AnimationCurve.keys",
                               "Host.GraphicQuality.Instance",
                               "Host.GraphicQuality.DynamicCameraResolution",
                               "Host.DynamicCameraResolution.Enable",
                               "Host.Zendri.SDK.ZendriAccount.registerAccountListener",
                               "Host.Zendri.SDK.ZendriAccount.CheckSafePassword",
                               "Host.Zendri.SDK.ZendriSupport.CommonRequest",
                               "Host.Zendri.SDK.ZendriFAQ.showCustomerServiceSpecificView",
                               "Host.Zendri.SDK.ZendriCommunity.getCommunityUnreadMessage",
                               "Host.QuestionnaireApi.TabGetQuestionnaireData",
                               "Host.Zendri.SDK.ZendriShare.sharePhoto",
                               "Host.Zendri.SDK.ZendriCMP.ShowFirstLayer",
                               "Host.Zendri.SDK.ZendriTerms.RegisterTermsPrivacyAgreementCallback",
                               "Host.ZendriTermsAndPrivacy.RegisterTermsPrivacyAgreementCallback",
                               "Host.Zendri.SDK.ParamTable:Get",
                               "Host.Zendri.SDK.ParamTable.Count",
                               "Host.WorldCameraSystem.mainCamera",
                               "Host.WorldCameraSystem.CalculateDistance",
                               "Host.WorldCameraSystem:GetCameraFrustumCornerRect",
                               "Host.WorldCameraSystem:RebuildCameraFrustumPlanes",
                               "Host.Utils.SetSceneViewScale",
                               "Host.Utils.WorldMapFindPath",
                               "Host.Utils.WorldMapFindPathByJPS",
                               "Host.Utils.WorldMapFindMaskPath",
                               "Host.Utils.WorldMapGetMaskValue",
                               "Host.Utils.WorldMapGetAreaValue",
                               "Host.WorldMapObjectUtil()",
                               "Host.WorldMapObjectUtil.Init",
                               "Host.WorldMapObjectUtil.CreateWorldMapObjectNew",
                               "Host.WorldMapObjectUtil.RaycastHitWorldObject",
                               "Host.WorldMapObjectUtil.InitLodObjectMgr",
                               "Host.WorldMapObjectUtil.GetClickLodIcon",
                               "Host.WorldMapObjectUtil.CameraChangeLodUpdate",
                               "Host.WorldMapObjectUtil.ClearAllWorldMapObject",
                               "Host.WorldMapObjectUtil.GetMapTextPreferredWidth",
                               "Host.WorldMapObjectUtil.SetMapImageSprite",
                               "Host.WorldMapObjectUtil.SetMapImageSize",
                               "Host.MapUI.Container:GetComponent",
                               "Host.MapUI.MapImage:GetComponent",
                               "Host.MapUI.MapSdfText:IsNull",
                               "Host.Orvel.Sprite:IsNull",
                               "Host.Zendri.SDK.ZendriPayment.purchase",
                               "Host.Zendri.SDK.ZDRPayInfo.BizInfo",
                               "Host.Zendri.SDK.ZDRProductInfo.Title",
                               "Host.IAPMgr:TabPurchase",
                               "Host.IAPMgr.CreatePayInfo",
                               "Host.IMCallBack.Instance",
                               "Host.IMCallBack.FuncMessageContentParser",
                               "Host.IMCallBack:ShareChatUI",
                               "Host.IMCallBack:SendShare",
                               "Host.IMCallBack:TabGetIMPushSwitch",
                               "Host.IMCallBack:OnSelectedMessageItem",
                               "Host.IMCallBack:OnReceivedLastMessages",
                               "Host.IMCallBack:OpenGamePage",
                               "Host.IMCallBack.StartChatToTarget",
                               "Host.ZendriPayback.UnregisterPaybackCallback",
                               "Host.Zendri.SDK.Ad.ZendriAd:Preload",
                               "Host.Zendri.SDK.Ad.ZendriAd.rewardedAdDelegate",
                               "Host.Zendri.SDK.Ad.ZendriAdConsent.Start",
                               "Host.AdMobMgr.TabShow",
                               "Host.Zendri.SDK.ZendriPush.getPushSwitch",
                               "Host.Zendri.SDK.ZendriPush.setPushSwitch",
                               "Host.Zendri.SDK.PushSwitchRespError.errorCode",
                               "Host.Zendri.SDK.KIV.AppNotification.Instance",
                               "Host.Zendri.SDK.KIV.AppNotification:AddNotification",
                               "Host.Zendri.SDK.KIV.AppNotification:RemoveNotificationWithLuaTable",
                               "Host.Zendri.SDK.KIV.AppNotification:OnCompleted",
                               "Host.Zendri.SDK.IM.IMSetting()",
                               "Host.Zendri.SDK.IM.IMSetting.BottomHeight",
                               "Host.Zendri.SDK.IM.IMSetting.FriendSupport",
                               "Host.Zendri.SDK.IM.IMParsedMessageContent.ClickArgs",
                               "Host.Zendri.SDK.IM.IMParsedMessageContent.BottomItemConfig",
                               "Host.Zendri.SDK.IM.IMBottomItemConfig.BottomItems",
                               "Host.Zendri.SDK.IM.IMBottomItem.ClickArgs",
                               "Host.Zendri.SDK.IM.ZendriIM.Initialize",
                               "Host.Zendri.SDK.IM.ZendriIM.StartChat",
                               "Host.Zendri.SDK.IM.ZendriIM.ShareChat",
                               "Host.Zendri.SDK.IM.ZendriIM.SendParsedMessageContent",
                               "Host.Zendri.SDK.IM.ZendriIM.RegisterSendMessageListener",
                               "Host.Zendri.SDK.IM.ZendriIM.SetGameAssistantConversations",
                               "Host.Zendri.SDK.IM.ZendriIM.SendShareMessage",
                               "Host.Zendri.SDK.IM.ZendriIM.GetConversationListAsync",
                               "Host.Zendri.SDK.IM.ZendriIM.SetOrCancelBlacklist",
                               "Host.Zendri.SDK.IM.ZendriIM.RegisterGroupInfoUpdatedEvent",
                               "Host.Zendri.SDK.IM.ZendriIM.SetMarqueeConfig",
                               "Host.Zendri.SDK.IM.ZendriIM.AddMarqueeMessages",
                               "Host.Zendri.SDK.IM.ZendriIM.GetResourceRootPath",
                               "Host.Zendri.SDK.IM.ZendriIM.Offline",
                               "Host.Zendri.SDK.IM.ZendriIM.AddFriend",
                               "Host.Zendri.SDK.IM.ZendriIM.ClearMarquee",
                               "Host.Zendri.SDK.IM.ZendriIM.DeleteFriend",
                               "Host.Zendri.SDK.IM.ZendriIM.DestroyChat",
                               "Host.Zendri.SDK.IM.ZendriIM.GetBlacklist",
                               "Host.Zendri.SDK.IM.ZendriIM.GetFriendList",
                               "Host.Zendri.SDK.IM.ZendriIM.GetLatestMessages",
                               "Host.Zendri.SDK.IM.ZendriIM.HideChat",
                               "Host.Zendri.SDK.IM.ZendriIM.HideMarquee",
                               "Host.Zendri.SDK.IM.ZendriIM.IsFriend",
                               "Host.Zendri.SDK.IM.ZendriIM.IsMute",
                               "Host.Zendri.SDK.IM.ZendriIM.RegisterBlacklistUpdatedEvent",
                               "Host.Zendri.SDK.IM.ZendriIM.RegisterFriendUpdatedEvent",
                               "Host.Zendri.SDK.IM.ZendriIM.SetAlpha",
                               "Host.Zendri.SDK.IM.ZendriIM.SetBlurRadius",
                               "Host.Zendri.SDK.IM.ZendriIM.SetCurrentConversation",
                               "Host.Zendri.SDK.IM.ZendriIM.SetFunctionConfig",
                               "Host.Zendri.SDK.IM.ZendriIM.SetGameAssistantConfig",
                               "Host.Zendri.SDK.IM.ZendriIM.SetGameUid",
                               "Host.Zendri.SDK.IM.ZendriIM.SetNeedCurrentConversationUnread",
                               "Host.Zendri.SDK.IM.ZendriIM.SetShowExpandSwitch",
                               "Host.Zendri.SDK.IM.ZendriIM.SetTempAddress",
                               "Host.Zendri.SDK.IM.ZendriIM.ShowMarquee",
                               "Host.Zendri.SDK.IM.ZendriIM.ShowToast",
                               "Host.Zendri.SDK.IM.ZendriIM.UnregisterBlacklistUpdatedEvent",
                               "Host.Zendri.SDK.IM.ZendriIM.UnregisterFriendUpdatedEvent",
                               "Host.Zendri.SDK.IM.ZendriIM.UnregisterGroupInfoUpdatedEvent",
                               "Host.Zendri.SDK.IM.ZendriIM.UnregisterSendMessageListener",
                               "Host.Zendri.SDK.IM.ZendriIM.VersionNumber",
                               "Host.InputExt.UpdateTouch",
                               "Host.InputExt.openTestMode",
                               "Host.InputExt.mousePosition",
                               "Host.Framework.InputHelper.IsPointerOverTarget",
                               "Host.Orvel.Touch()",
                               "Host.Orvel.Touch.position",
                               "Host.Orvel.PointerEventData.pointerCurrentRaycast",
                               "Host.Kiv.CustomUI.UIPointerEvent.LongPressTime",
                               "Host.Kiv.CustomUI.UIPointerEvent.OnPointerLongPress",
                               "Host.CustomMouseEvent:AddMouseDownListener",
                               "Host.ItemOnDrag:OnDrag",
                               "Host.ItemOnDrag.selectFunc",
                               "Host.ItemOnDrag.TargetCustomScrollRect",
                               "Host.Orvel.ScrollRect:OnDrag",
                               "Host.CustomScrollRect:LockHeader",
                               "Host.CustomScroll:RefreshScroll",
                               "Host.CustomScroll:AddItemsAtIndex",
                               "Host.CustomScroll:JumpToItem",
                               "Host.CustomScroll:SetCustomGridLayout",
                               "Host.CustomScroll.itemRescources",
                               "Host.CustomScroll.onHeadIndexChange",
                               "Host.CustomScroll.ItemInfo:ShowItem",
                               "Host.CustomScroll.ItemInfo.sceneObject",
                               "Host.CustomLayoutSize.preferred",
                               "Host.Utils.AddHeadIndexListener",
                               "Host.CustomScrollRect.m_ContentStartPosition",
                               "Host.CustomScrollRect.onPullDownRelease",
                               "Host.Orvel.ScrollRect.normalizedPosition",
                               "Host.Orvel.ScrollRect.content",
                               "Host.Orvel.Scrollbar.value",
                               "Host.ScrollHeader:SetStatu",
                               "Host.ScrollHeader:InitRefreshFunc",
                               "Host.TabAction.Tween",
                               "Host.TabAction.Curve",
                               "Host.TabAction.GetCurveFunc",
                               "Host.TabAction.easeInOutElastic",
                               "Host.TabHelper.SetPosition",
                               "Host.TabHelper.WorldObjMoveToUiPos",
                               "Host.TabHelper.SetMaterialValueByKey",
                               "Host.Framework.StringUtils.FuzzySearch",
                               "Host.CommonHelper.GetTransform",
                               "Host.CommonHelper.GetTouch",
                               "Host.CommonHelper.CreateTransparentButton",
                               "Host.CommonHelper.ScreenPointRayCasterPoint",
                               "Host.CommonHelper.SimulateClick",
                               "Host.CommonHelper.AddVert",
                               "Host.Orvel.VertexHelper()",
                               "Host.Orvel.VertexHelper.currentVertCount",
                               "Host.Orvel.Physics.Raycast",
                               "Host.Orvel.Physics.RaycastAll",
                               "Host.Orvel.Physics.autoSimulation",
                               "Host.Orvel.Physics.Simulate",
                               "Host.Orvel.Collider.bounds",
                               "Host.Orvel.Collider.isTrigger",
                               "Host.Orvel.LayerMask.GetMask",
                               "Host.Orvel.LayerMask.LayerToName",
                               "Host.Orvel.Slider.normalizedValue",
                               "Host.Orvel.Slider.onValueChanged"})
        EXPECT_TRUE(members.count(member)) << member << " was not swept";
    // Lower bounds, so new bindings do not break the test while a walk that ends early does. The
    // two fit together: 300 plain functions with 33 argument lists each would already make 9900
    // calls.
    EXPECT_GT(members.size(), 300u);
    EXPECT_GT(calls, 10000);
    std::string skippedNames;
    // Joins the names in the order of kSkipped, while the script sorts the names it met. The list
    // must therefore stay sorted by byte value, capitals before small letters, as "Host.Orvel"
    // stands before "Host.gameFlowObject". An entry whose member no longer exists is not met, and
    // the comparison then fails, which keeps stale names out of the list.
    for (const std::string& name : kSkipped)
        skippedNames += (skippedNames.empty() ? "" : "\n") + name;
    EXPECT_EQ(skippedMet, skippedNames) << "every skipped member is one the sweep meets";
}

}  // namespace
