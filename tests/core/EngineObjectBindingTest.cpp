/*
 * Checks how engine objects cross into Lua and what scripts get once such an object is destroyed.
 * The first fixture binds two small classes by hand, to test handle identity and destruction apart
 * from the real bindings; the second registers the real ones and walks a small scene. Both reset
 * the engine before building anything and dispose of the environment before resetting it again.
 * Objects go in as globals or as results of bound functions, and the answers come back through
 * DoString or as error text.
 */
#include "core/EngineObjectBinding.h"
#include "core/ScriptBindings.h"

#include <string>

#include <gtest/gtest.h>

#include "native/LuaTestSupport.h"

#include "core/LogCapture.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace {

class EngineObjectBindingTest : public ::testing::Test {
protected:
    // Object is bound before GameObject, which names it as its base; that link is what lets a
    // crate answer GetInstanceID.
    void SetUp() override {
        Orvel::Engine::Reset();
        Lua::Class<Orvel::Object>(env_, "Orvel.Object")
            .method("GetInstanceID", &Orvel::Object::GetInstanceID);
        Lua::Class<Orvel::GameObject>(env_, "Orvel.GameObject")
            .base<Orvel::Object>()
            .method("GetName", [](const Orvel::GameObject& object) { return object.GetName(); });
        // Takes the same object once as its own class and once as its base, so both argument
        // conversions are exercised. The cast brings the two pointers to one type before they are
        // compared.
        env_.Bind("Host.Test.Same", [](Orvel::GameObject* a, Orvel::Object* b) {
            return static_cast<Orvel::Object*>(a) == b;
        });
    }
    // The environment goes first, while the engine's objects have not yet been reset away beneath
    // its handles.
    void TearDown() override {
        env_.Dispose();
        Orvel::Engine::Reset();
    }

    std::string ErrorOf(const std::string& code) { return LuaTest::ErrorOf(env_, code); }

    // Declared before env_, so it is destroyed after it.
    LogCapture quiet_;
    Lua::Env env_;
};

TEST_F(EngineObjectBindingTest, LiveObjectCrossesAndKeepsItsIdentity) {
    Orvel::GameObject* object = Orvel::GameObject::Create("Crate");
    env_.SetGlobal("crate", object);
    env_.SetGlobal("again", object);
    EXPECT_EQ(env_.DoString("return crate:GetName()").at(0).As<std::string>(), "Crate");
    EXPECT_EQ(env_.DoString("return crate:GetInstanceID()").at(0).As<int32_t>(),
              object->GetInstanceID());
    // The pointer was pushed twice, and rawequal bypasses any __eq metamethod, so this holds only
    // if both globals are the very same Lua value.
    EXPECT_TRUE(env_.DoString("return rawequal(crate, again) and Host.Test.Same(crate, crate)")
                    .at(0)
                    .As<bool>());
}

TEST_F(EngineObjectBindingTest, DestroyedObjectIsAScriptErrorNotACrash) {
    Orvel::GameObject* object = Orvel::GameObject::Create("Doomed");
    env_.SetGlobal("doomed", object);
    Orvel::Object::DestroyImmediate(object);
    Orvel::Engine::RunFrame(1.0f / 30);  // the engine releases the memory

    // Three routes to the dead object: a method of its own class, one inherited from the base, and
    // its use as an argument. Each has to notice the destruction before touching the object.
    const std::string viaMethod = ErrorOf("return doomed:GetName()");
    EXPECT_NE(viaMethod.find("destroyed"), std::string::npos) << viaMethod;
    const std::string viaBase = ErrorOf("return doomed:GetInstanceID()");
    EXPECT_NE(viaBase.find("destroyed"), std::string::npos) << viaBase;
    const std::string asArgument = ErrorOf("return Host.Test.Same(doomed, doomed)");
    EXPECT_NE(asArgument.find("destroyed"), std::string::npos) << asArgument;
    // Scripts can catch the error themselves. The inner brackets cut pcall's results down to the
    // first, its success flag.
    EXPECT_FALSE(env_.DoString("return (pcall(doomed.GetName, doomed))").at(0).As<bool>());
}

// Unlike DestroyImmediate, Destroy leaves the object working until the frame ends, so the same
// call succeeds before RunFrame and raises after it.
TEST_F(EngineObjectBindingTest, DeferredDestructionReadsDestroyedAfterTheFrame) {
    Orvel::GameObject* object = Orvel::GameObject::Create("Later");
    env_.SetGlobal("later", object);
    Orvel::Object::Destroy(object);
    EXPECT_EQ(env_.DoString("return later:GetName()").at(0).As<std::string>(), "Later")
        << "usable until the end of the frame";
    Orvel::Engine::RunFrame(1.0f / 30);
    EXPECT_NE(ErrorOf("return later:GetName()").find("destroyed"), std::string::npos);
}

}  // namespace

// The engine's own classes as the scripts see them.
class EngineObjectScriptTest : public ::testing::Test {
protected:
    // Builds Root with the children A (index 0) and B (index 1), and A1 below A. The indices in
    // the tests rely on this order.
    void SetUp() override {
        Orvel::Engine::Reset();
        RegisterEngineObjectBindings(env_);
        root_ = Orvel::GameObject::Create("Root");
        for (const char* name : {"A", "B"})
            Orvel::GameObject::Create(name)->transform()->SetParent(root_->transform());
        Orvel::GameObject::Create("A1")->transform()->SetParent(root_->transform()->GetChild(0));
        env_.SetGlobal("root", root_);
    }
    void TearDown() override {
        env_.Dispose();
        Orvel::Engine::Reset();
    }

    // Turns the result into text in Lua, so nil, booleans and numbers can be compared alike. It
    // accepts a single expression; statements have to be wrapped in a function that is called on
    // the spot.
    std::string Eval(const std::string& expression) {
        return env_.DoString("return tostring(" + expression + ")").at(0).As<std::string>();
    }

    LogCapture quiet_;
    Lua::Env env_;
    Orvel::GameObject* root_ = nullptr;
};

TEST_F(EngineObjectScriptTest, ScriptsWalkTheSceneGraph) {
    struct Case {
        const char* expression;
        const char* value;
    };
    // The rename stands last because the rows share one scene and earlier ones expect the name
    // Root. It also shows that a transform and its game object share one name.
    const Case cases[] = {
        {"root.name", "Root"},
        {"root.transform.name", "Root"},
        {"root.transform.parent", "nil"},
        {"root.transform.childCount", "2"},
        {"root.transform:GetChild(1).name", "B"},
        {"root.transform:GetChild(0):GetChild(0).name", "A1"},
        {"root.transform:GetChild(0):GetChild(0).parent.parent.name", "Root"},
        {"rawequal(root.transform:GetChild(0).parent, root.transform)", "true"},
        {"(function() root.transform.name = 'Renamed' return root.name end)()", "Renamed"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
}

TEST_F(EngineObjectScriptTest, BadChildIndicesAreScriptErrors) {
    // Root has two children, so 2 is the first index past the end. The others are negative,
    // fractional, of the wrong type, absent or huge.
    for (const char* index : {"2", "-1", "0.5", "'x'", "nil", "math.maxinteger"}) {
        const std::string error =
            LuaTest::ErrorOf(env_, std::string("return root.transform:GetChild(") + index + ")");
        EXPECT_NE(error.find("GetChild"), std::string::npos) << index << ": " << error;
    }
}

TEST_F(EngineObjectScriptTest, ABasePointerCrossesAsTheMostDerivedBoundClass) {
    Orvel::Object* asObject = root_;
    Orvel::Object* asTransform = root_->transform();
    // Destroyed, but with no frame run since. Returned as an EngineObject it must read as nil,
    // just like a null pointer, whereas a handle taken before the destruction raises an error.
    Orvel::Object* gone = Orvel::GameObject::Create("Gone");
    Orvel::Object::DestroyImmediate(gone);
    // The lambda refers to locals of this test, so scripts may call it only while the test body
    // runs.
    env_.Bind("Host.Test.Object", [&](int32_t which) {
        Orvel::Object* objects[] = {asObject, asTransform, nullptr, gone};
        return Lua::EngineObject{objects[which]};
    });
    // The static type is Object in each case, so reaching transform or GetChild shows that the
    // class was found from the object itself. Index 0 even yields the same Lua value as the root
    // global.
    EXPECT_EQ(Eval("Host.Test.Object(0).transform.childCount"), "2");
    EXPECT_EQ(Eval("rawequal(Host.Test.Object(0), root)"), "true");
    EXPECT_EQ(Eval("Host.Test.Object(1):GetChild(1).name"), "B");
    EXPECT_EQ(Eval("Host.Test.Object(2)"), "nil");
    EXPECT_EQ(Eval("Host.Test.Object(3)"), "nil");
}
