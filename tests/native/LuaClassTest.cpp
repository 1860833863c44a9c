// Binding classes: members, properties, statics, overloads, outputs, errors,
// inheritance, object identity and ownership.
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "native/LuaClass.h"
#include "native/LuaTestSupport.h"

namespace {

using LuaTest::ErrorOf;
using LuaTest::Eval;

// Counts live instances, to see the frames of a failed call unwound.
struct Tracked {
    // Both constructors add one and the destructor takes one away, so zero after a failed call
    // means every guard in the abandoned frames was destroyed. SetUp puts the count back to zero
    // before each test.
    static inline int alive = 0;
    Tracked() { ++alive; }
    Tracked(const Tracked&) { ++alive; }
    ~Tracked() { --alive; }
};

class Counter {
public:
    // Tests compare this with an exact number, so a stray copy of a Counter made by a bound call
    // would show up here as an extra destruction.
    static inline int destroyed = 0;

    Counter() = default;
    explicit Counter(int32_t start) : value(start) {}
    Counter(const std::string& name, int32_t start) : value(start), name_(name) {}
    ~Counter() { ++destroyed; }

    int32_t Add(int32_t n) { return value += n; }
    int32_t Get() const { return value; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // The guard exists before the throw, so only real stack unwinding runs its destructor. A jump
    // out of this frame that skipped destructors would leave Tracked::alive at 1.
    void Explode(const std::string& why) {
        Tracked guard;
        throw std::runtime_error("kaboom: " + why);
    }
    // For a key other than 1, out is left as the caller passed it. The script still receives a
    // second result in that case, and the tests expect it to be an empty string.
    bool TryGet(int32_t key, std::string& out) const {
        if (key != 1) return false;
        out = "one";
        return true;
    }
    // The division truncates and rest takes what remains, so half + rest is n for odd numbers too:
    // 7 gives 3 and 4. With no return value, the two outputs become the first and second results
    // in the script.
    void Split(int32_t n, int32_t& half, int32_t& rest) const {
        half = n / 2;
        rest = n - half;
    }

    int32_t value = 0;
    // Being const, this member is bound as a read-only property: a script that assigns to it gets
    // an error instead of a write.
    const int32_t limit = 100;
    // Holds a reference to a script function, so destroying a Counter also releases something
    // inside the Lua state. That can happen during garbage collection or while the state is
    // closing, and tests below cover both.
    Lua::Function onChange;

private:
    std::string name_ = "counter";
};

// Engine-like objects owned elsewhere, held by scripts through a weak handle.
struct Life {
    bool alive = true;
};
class Widget {
public:
    explicit Widget(int32_t id) : id(id) {}
    int32_t Poke() const { return id; }
    void Kill() { life->alive = false; }
    // Handles made earlier keep the previous Life, so they stay dead only if Kill ran first.
    // Without Kill the old Life would still say alive, and an old handle would resolve to this
    // widget again.
    void Revive() { life = std::make_shared<Life>(); }  // a new object at the same address

    int32_t id;
    // Shared with every handle made for this widget, so the flag can still be read when the widget
    // itself must no longer be touched.
    std::shared_ptr<Life> life = std::make_shared<Life>();
    // Not owned: whoever sets it keeps the child alive. Null by default.
    Widget* child = nullptr;
};

// Two bases, so a Button's Clickable part does not sit at the Button's address.
struct Padding {
    int64_t pad = 7;
    virtual ~Padding() = default;
};
struct Clickable {
    int32_t clicks = 0;
    virtual ~Clickable() = default;
    int32_t Click() { return ++clicks; }
    const Clickable* Self() const { return this; }
};
struct Button : Padding, Clickable {
    std::string label = "ok";
};

}  // namespace

// A specialization has to stand in a namespace that encloses the template's own, which is why the
// unnamed namespace is closed before it and opened again after it. It must also come before the
// first binding of Widget, or the general template would be used.
template <>
struct Lua::ObjectTraits<Widget> {
    struct Handle {
        Widget* object;
        std::shared_ptr<Life> life;
    };
    static Handle MakeHandle(Widget* w) { return {w, w->life}; }
    // Reads the flag through the handle's own Life and not through the object, so a dead widget is
    // never dereferenced. After Kill and Revive an old handle gives null, while a new one for the
    // same address gives the pointer.
    static Widget* Resolve(const Handle& h) { return h.life->alive ? h.object : nullptr; }
};

namespace {

// Each test runs in a fresh environment with the same classes bound. The environment is a member
// of the fixture, so it is destroyed after the locals of the test body; widgets and shared
// pointers declared in a test are gone before the state closes.
class LuaClassTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tracked::alive = 0;
        Counter::destroyed = 0;
        // A method can be a member function or a callable that takes the object first, as Twice
        // does. A property given a data member can be written unless the member is const, and a
        // second callable serves as its setter. Among the statics, Version is bound by pointer and
        // writable, while Build comes from a callable and is read-only.
        Lua::Class<Counter>(env, "Game.Counter")
            .ctor<>()
            .ctor<int32_t>()
            .ctor<const std::string&, int32_t>()
            .method("Add", &Counter::Add)
            .method("Get", &Counter::Get)
            .method("Explode", &Counter::Explode)
            .method("TryGet", &Counter::TryGet)
            .method("Split", &Counter::Split)
            .method("Twice", [](Counter& c) { return c.value * 2; })
            .property("value", &Counter::value)
            .property("limit", &Counter::limit)
            .property("onChange", &Counter::onChange)
            .property("name", &Counter::Name, &Counter::SetName)
            .property("double", [](const Counter& c) { return c.value * 2; })
            .staticFunction("Sum", [](int32_t a, int32_t b) { return a + b; })
            .staticProperty("Version", &version)
            .staticProperty("Build", [] { return std::string("b42"); });
        // The child getter returns a plain pointer, so the script gets a weak handle to the child
        // and no share in its lifetime.
        Lua::Class<Widget>(env, "Widget")
            .method("Poke", &Widget::Poke)
            .property("child", [](const Widget& w) { return w.child; });
        // Clickable is bound before Button because base<>() refuses a base class that is not bound
        // yet.
        Lua::Class<Clickable>(env, "UI.Clickable")
            .method("Click", &Clickable::Click)
            .property("clicks", &Clickable::clicks);
        Lua::Class<Button>(env, "UI.Button").base<Clickable>().property("label", &Button::label);
    }

    static inline int32_t version = 3;
    Lua::Env env;
};

// The start values tell which constructor ran: none gives 0, the integer one gives 5 + 2 = 7, and
// the two-argument one is seen through the name it stored.
TEST_F(LuaClassTest, ConstructorsPickTheOverloadByArguments) {
    EXPECT_EQ(Eval<int32_t>(env, "return Host.Game.Counter():Get()"), 0);
    EXPECT_EQ(Eval<int32_t>(env, "return Host.Game.Counter(5):Add(2)"), 7);
    EXPECT_EQ(Eval<std::string>(env, "return Host.Game.Counter('c', 1).name"), "c");
}

// The order inside the script matters. Value is set to 10 before Add(5), so r1 is 15 and both
// doubled results are 30. Version is read before it is written, so r5 keeps 3 while the C++
// variable ends at 9. Reading an unknown member gives nil, although writing one is an error.
TEST_F(LuaClassTest, MethodsPropertiesAndStatics) {
    env.DoString(R"(
        c = Host.Game.Counter(1)
        c.value = 10
        c.name = "renamed"
        r1 = c:Add(5)
        r2 = c:Twice()
        r3 = c.double
        r4 = Host.Game.Counter.Sum(2, 3)
        r5 = Host.Game.Counter.Version
        Host.Game.Counter.Version = 9
        r6 = Host.Game.Counter.Build
        r7 = c.nothing
    )");
    // The shared pointer refers to the very object the script used, so changes made by the script
    // are visible here without copying anything back.
    auto c = env.GetGlobal<std::shared_ptr<Counter>>("c");
    EXPECT_EQ(c->value, 15);
    EXPECT_EQ(c->Name(), "renamed");
    EXPECT_EQ(env.GetGlobal<int32_t>("r1"), 15);
    EXPECT_EQ(env.GetGlobal<int32_t>("r2"), 30);
    EXPECT_EQ(env.GetGlobal<int32_t>("r3"), 30);
    EXPECT_EQ(env.GetGlobal<int32_t>("r4"), 5);
    EXPECT_EQ(env.GetGlobal<int32_t>("r5"), 3);
    EXPECT_EQ(version, 9);
    EXPECT_EQ(env.GetGlobal<std::string>("r6"), "b42");
    EXPECT_TRUE(env.GetGlobal<Lua::Value>("r7").IsNil());
}

// The callback is called once from C++ and once from the script through the same property. The
// script uses a dot, not a colon, because the function takes only v; a colon would pass the
// counter as v.
TEST_F(LuaClassTest, FunctionPropertyHoldsAScriptCallback) {
    env.DoString("c = Host.Game.Counter() c.onChange = function(v) return v + 1 end");
    auto c = env.GetGlobal<std::shared_ptr<Counter>>("c");
    EXPECT_EQ(c->onChange.Call<int32_t>(41), 42);
    EXPECT_EQ(Eval<int32_t>(env, "return c.onChange(1)"), 2);
}

TEST_F(LuaClassTest, OutputArgumentsFollowTheResult) {
    env.DoString(R"(
        local c = Host.Game.Counter()
        ok1, out1 = c:TryGet(1)
        ok2, out2 = c:TryGet(2)
        half, rest = c:Split(7)
    )");
    EXPECT_TRUE(env.GetGlobal<bool>("ok1"));
    EXPECT_EQ(env.GetGlobal<std::string>("out1"), "one");
    EXPECT_FALSE(env.GetGlobal<bool>("ok2"));
    EXPECT_EQ(env.GetGlobal<std::string>("out2"), "");
    EXPECT_EQ(env.GetGlobal<int32_t>("half"), 3);
    EXPECT_EQ(env.GetGlobal<int32_t>("rest"), 4);
}

// A method taken as a value carries no object, so pcall gets the counter as an explicit first
// argument. The later Add(1) on the same counter gives 0 + 1 = 1, which shows that both the object
// and the state still work after the failure.
TEST_F(LuaClassTest, ExceptionBecomesCatchableScriptErrorAfterUnwinding) {
    env.DoString(R"(
        local c = Host.Game.Counter()
        ok, err = pcall(c.Explode, c, "now")
        after = c:Add(1)
    )");
    EXPECT_FALSE(env.GetGlobal<bool>("ok"));
    EXPECT_EQ(env.GetGlobal<std::string>("err"), "Game.Counter.Explode: kaboom: now");
    EXPECT_EQ(env.GetGlobal<int32_t>("after"), 1);
    EXPECT_EQ(Tracked::alive, 0);
    // Uncaught, it reaches C++ as a Lua::Error.
    EXPECT_EQ(ErrorOf(env, "Host.Game.Counter():Explode('x')"), "Game.Counter.Explode: kaboom: x");
    EXPECT_EQ(Tracked::alive, 0);
}

// Any C++ exception, std::exception or not, must stop at the binding layer:
// Lua's C frames above it cannot be unwound.
TEST_F(LuaClassTest, AnyExceptionBecomesAScriptError) {
    // An int has no what() to quote, so the message falls back to a fixed text after the bound
    // name.
    env.Bind("T.throwInt", [] { throw 7; });
    env.DoString("ok, err = pcall(T.throwInt) after = 1");
    EXPECT_FALSE(env.GetGlobal<bool>("ok"));
    EXPECT_EQ(env.GetGlobal<std::string>("err"), "T.throwInt: unknown C++ exception");
    EXPECT_EQ(env.GetGlobal<int32_t>("after"), 1);
}

TEST_F(LuaClassTest, BadCallsAreScriptErrorsNamingMemberAndArgument) {
    env.DoString("c = Host.Game.Counter() w = nil");
    struct Case {
        const char* code;
        const char* message;
    };
    // Argument numbers do not count self, so the 'x' in c:Add('x') is #1. With a dot, c.Add(5)
    // puts 5 in the place of self and the message suggests the colon. 2^31 is a float one above
    // the int32 maximum of 2147483647, so it fails on range, whereas 1.5 and 0/0 fail because they
    // are not integers at all.
    const Case cases[] = {
        {"c:Add('x')", "Game.Counter.Add: bad argument #1 (integer expected, got string)"},
        {"c:Add({})", "Game.Counter.Add: bad argument #1 (integer expected, got table)"},
        {"c:Add()", "Game.Counter.Add: bad argument #1 (integer expected, got no value)"},
        {"c:Add(nil)", "Game.Counter.Add: bad argument #1 (integer expected, got nil)"},
        {"c:Add(0/0)", "Game.Counter.Add: bad argument #1 (integer expected, got NaN)"},
        {"c:Add(1.5)", "Game.Counter.Add: bad argument #1 (number has no integer representation)"},
        {"c:Add(2^31)",
         "Game.Counter.Add: bad argument #1 (value 2147483648.0 out of range for int32)"},
        {"c:Add(3000000000)",
         "Game.Counter.Add: bad argument #1 (value 3000000000 out of range for int32)"},
        {"c.Add(5)",
         "Game.Counter.Add: bad self (Game.Counter expected, got number); call it as "
         "object:method(...)"},
        {"c.Add()",
         "Game.Counter.Add: bad self (Game.Counter expected, got no value); call it as "
         "object:method(...)"},
        {"c.limit = 1", "Game.Counter.limit is read-only"},
        {"c.nothing = 1", "Game.Counter has no member 'nothing' to set"},
        {"c.value = 'x'", "Game.Counter.value: bad argument #1 (integer expected, got string)"},
        {"Host.Game.Counter.Build = 'y'", "Game.Counter.Build is read-only"},
        {"Host.Game.Counter.Fresh = 1", "Game.Counter has no member 'Fresh' to set"},
        {"Host.Game.Counter.Sum(1)",
         "Game.Counter.Sum: bad argument #2 (integer expected, got no value)"},
        // One constructor takes one argument: its own conversion reports the problem.
        {"Host.Game.Counter(true)",
         "Game.Counter: bad argument #1 (integer expected, got boolean)"},
        {"Host.Game.Counter(1, 2, 3)",
         "Game.Counter: no overload takes (number, number, number); candidates: () (integer) "
         "(string, integer)"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(env, c.code), c.message) << c.code;
}

TEST_F(LuaClassTest, ObjectOfAnotherClassIsRefused) {
    // Naming a class again with the same type and name reopens it, so Value joins the members
    // bound in SetUp instead of replacing them.
    Lua::Class<Counter>(env, "Game.Counter").staticFunction("Value", [](const Counter& c) {
        return c.value;
    });
    env.SetGlobal("button", std::make_shared<Button>());
    EXPECT_EQ(ErrorOf(env, "return Host.Game.Counter.Value(button)"),
              "Game.Counter.Value: bad argument #1 (Game.Counter expected, got UI.Button)");
    EXPECT_EQ(ErrorOf(env, "return Host.Game.Counter.Value(io.stdout)"),
              "Game.Counter.Value: bad argument #1 (Game.Counter expected, got FILE*)");
    EXPECT_EQ(ErrorOf(env, "return Host.Game.Counter.Value(nil)"),
              "Game.Counter.Value: bad argument #1 (Game.Counter expected, got nil)");
    // Get is fetched from a counter but handed a Button. Self is checked by class, not just by
    // being a host object, because reading a Button as a Counter would touch unrelated memory.
    EXPECT_EQ(ErrorOf(env, "local c = Host.Game.Counter() return c.Get(button)"),
              "Game.Counter.Get: bad self (Game.Counter expected, got UI.Button); call it as "
              "object:method(...)");
}

// All overloads share one name, and the answer tells which one ran. Those with a fitting argument
// count are compared by type, and when none fits the error lists every candidate in the order of
// registration.
TEST_F(LuaClassTest, OverloadsChooseByCountThenType) {
    Lua::Class<Counter>(env, "Game.Counter")
        .staticFunction("F", [](int32_t) { return std::string("int"); })
        .staticFunction("F", [](double) { return std::string("double"); })
        .staticFunction("F", [](const std::string&) { return std::string("string"); })
        .staticFunction("F", [](bool) { return std::string("bool"); })
        .staticFunction("F", [](const Counter&) { return std::string("counter"); })
        .staticFunction("F", [](Lua::Table) { return std::string("table"); })
        .staticFunction("F", [](Lua::Function) { return std::string("function"); })
        .staticFunction("F", [](int32_t, int32_t) { return std::string("int,int"); })
        .staticFunction("F", [](const std::string&, std::optional<int32_t>) {
            return std::string("string,opt");
        });
    struct Case {
        const char* args;
        const char* chosen;
    };
    // Lua keeps integers and floats apart, so 1.0 goes to the double overload even though it has
    // an exact integer value. A lone 's' picks the one-argument string overload; an explicit nil
    // counts as a second argument, so 's', nil reaches the optional one.
    const Case cases[] = {
        {"1", "int"},
        {"1.0", "double"},
        {"1.5", "double"},
        {"'s'", "string"},
        {"true", "bool"},
        {"Host.Game.Counter()", "counter"},
        {"{}", "table"},
        {"print", "function"},
        {"1, 2", "int,int"},
        {"'s', 2", "string,opt"},
        {"'s', nil", "string,opt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval<std::string>(env, std::string("return Host.Game.Counter.F(") + c.args + ")"),
                  c.chosen)
            << c.args;
    // Both two-argument candidates fail here: (integer, integer) on the text in second place, and
    // (string, integer) on the number in first place.
    EXPECT_EQ(ErrorOf(env, "Host.Game.Counter.F(1, 's')"),
              "Game.Counter.F: no overload takes (number, string); candidates: (integer) (number) "
              "(string) (boolean) "
              "(Game.Counter) (table) (function) (integer, integer) (string, integer)");
    EXPECT_EQ(
        ErrorOf(env, "Host.Game.Counter.F()"),
        "Game.Counter.F: no overload takes (); candidates: (integer) (number) (string) (boolean) "
        "(Game.Counter) (table) (function) (integer, integer) (string, integer)");
}

TEST_F(LuaClassTest, DerivedObjectsUseBaseMembersThroughTheRightSubobject) {
    // Address gives the pointer exactly as the bound function receives it, so the test can tell
    // whether the binding moved from the Button to its Clickable part.
    Lua::Class<Clickable>(env, "UI.Clickable").staticFunction("Address", [](const Clickable* c) {
        return static_cast<int64_t>(reinterpret_cast<intptr_t>(c));
    });
    auto button = std::make_shared<Button>();
    env.SetGlobal("b", button);
    // The two clicks return 1 and 2, so n is 3. The property is read as 2 before 10 is written,
    // and the write is then checked on the C++ object.
    env.DoString(R"(
        n = b:Click() + b:Click()
        clicks = b.clicks
        b.clicks = 10
        label = b.label
        address = Host.UI.Clickable.Address(b)
    )");
    EXPECT_EQ(env.GetGlobal<int32_t>("n"), 3);
    EXPECT_EQ(env.GetGlobal<int32_t>("clicks"), 2);
    EXPECT_EQ(button->clicks, 10);
    EXPECT_EQ(env.GetGlobal<std::string>("label"), "ok");
    const Clickable* part = button.get();
    // The casts to void pointers are needed: comparing the two directly would convert the Button
    // pointer to Clickable first, and they would then be equal.
    EXPECT_NE(static_cast<const void*>(part), static_cast<const void*>(button.get()));
    EXPECT_EQ(env.GetGlobal<int64_t>("address"), reinterpret_cast<intptr_t>(part));
    // A Button crosses as its base, as a shared_ptr too.
    auto asBase = env.GetGlobal<std::shared_ptr<Clickable>>("b");
    EXPECT_EQ(asBase.get(), part);
    // Equal counts show that the base pointer shares ownership with the original. A shared_ptr
    // newly made from the raw address would start a count of its own and delete the object a
    // second time.
    EXPECT_EQ(asBase.use_count(), button.use_count());
}

// The widget lives on the stack and goes in by address, so the script never owns it. After Kill
// every way in has to notice: as self, as an argument, through tostring and on conversion back to
// C++.
TEST_F(LuaClassTest, WeakObjectsReadAsDestroyedOnceGone) {
    Widget w(5);
    env.SetGlobal("w", &w);
    Lua::Class<Widget>(env, "Widget").staticFunction("Id", [](const Widget* x) { return x->id; });
    EXPECT_EQ(Eval<int32_t>(env, "return w:Poke()"), 5);
    w.Kill();
    EXPECT_EQ(ErrorOf(env, "return w:Poke()"), "Widget.Poke: Widget object has been destroyed");
    EXPECT_EQ(ErrorOf(env, "return Host.Widget.Id(w)"),
              "Widget.Id: bad argument #1 (Widget object has been destroyed)");
    EXPECT_EQ(Eval<std::string>(env, "return tostring(w)"), "Widget: destroyed");
    EXPECT_THROW(env.GetGlobal<Widget*>("w"), Lua::TypeError);
    // A weakly held object has no share to give.
    w.Revive();
    env.SetGlobal("w", &w);
    EXPECT_THROW(env.GetGlobal<std::shared_ptr<Widget>>("w"), Lua::TypeError);
}

TEST_F(LuaClassTest, ExistingObjectReusesItsUserdata) {
    Widget parent(1), child(2);
    parent.child = &child;
    env.SetGlobal("p", &parent);
    // With the collector stopped, memory can only grow, so a new userdata for each of the 10000
    // reads would stay in the count. rawequal compares identity and ignores any __eq, so same is
    // true only for one and the same userdata.
    env.DoString(R"(
        collectgarbage("stop")
        same = rawequal(p.child, p.child)
        local before = collectgarbage("count")
        for i = 1, 10000 do local c = p.child end
        growth = collectgarbage("count") - before
        collectgarbage("restart")
    )");
    EXPECT_TRUE(env.GetGlobal<bool>("same"));
    EXPECT_LT(env.GetGlobal<double>("growth"), 1.0);  // KiB: nothing made per push
}

// Userdata may be reused only while the object behind it is the same one, and the address alone
// does not prove that. The old userdata keeps the dead Life and must go on failing, while the new
// one answers 3.
TEST_F(LuaClassTest, ReusedAddressGetsAFreshUserdata) {
    Widget w(3);
    env.SetGlobal("old", &w);
    w.Kill();
    w.Revive();  // another object now lives at this address
    env.SetGlobal("new", &w);
    EXPECT_FALSE(Eval<bool>(env, "return rawequal(old, new)"));
    EXPECT_EQ(Eval<int32_t>(env, "return new:Poke()"), 3);
    EXPECT_EQ(ErrorOf(env, "return old:Poke()"), "Widget.Poke: Widget object has been destroyed");
}

// getmetatable hands scripts the objects' __gc and __tostring: called on any
// other value they refuse it or do nothing, and an early __gc leaves the
// object destroyed rather than dangling.
TEST_F(LuaClassTest, ObjectMetamethodsCalledByHandTakeOnlyTheirObjects) {
    env.SetGlobal("button", std::make_shared<Button>());
    env.DoString("c = Host.Game.Counter(7) meta = getmetatable(c)");
    // The list runs through foreign userdata, nil, a table, a number, a string, Lua's own
    // functions, a thread and a bound metamethod. After each stray __gc the counter must still
    // answer 7, so nothing but its own object may be released.
    for (const char* other : {"io.stdout", "nil", "{}", "1", "'text'", "print",
                              "coroutine.create(print)", "getmetatable(button).__gc"}) {
        const std::string error =
            ErrorOf(env, std::string("return meta.__tostring(") + other + ")");
        EXPECT_NE(error.find("host object expected"), std::string::npos) << other << ": " << error;
        EXPECT_EQ(Eval<int>(env, std::string("meta.__gc(") + other + ") return c:Get()"), 7)
            << other;
    }
    // The address in the text varies, so only the prefix is matched. The metamethod comes from a
    // Counter yet accepts a Button: it serves any host object, not just its own class.
    EXPECT_EQ(Eval<std::string>(env, "return meta.__tostring(button):match('^UI.Button: ')"),
              "UI.Button: ");
    env.DoString("meta.__gc(c)");
    EXPECT_EQ(Eval<std::string>(env, "return tostring(c)"), "Game.Counter: destroyed");
    EXPECT_EQ(ErrorOf(env, "return c:Get()"),
              "Game.Counter.Get: Game.Counter object has been destroyed");
    // The userdata was already finalized by hand, and now the collector finalizes it too. The
    // count staying at 1 shows that the second run does not release the object again.
    env.DoString("c = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(Counter::destroyed, 1);
}

TEST_F(LuaClassTest, SharedObjectsAreReleasedAtDispose) {
    auto held = std::make_shared<Counter>(1);
    env.SetGlobal("held", held);
    // The script's counter drops a function reference while the state closes.
    env.DoString("made = Host.Game.Counter(2) made.onChange = print kept = { held, held }");
    // One count is held here and one by the script. The global and both entries of kept refer to
    // the same userdata, so they add no further shares.
    EXPECT_EQ(held.use_count(), 2);
    env.Dispose();
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(Counter::destroyed, 1);  // the script's own
}

TEST_F(LuaClassTest, GarbageCollectionReleasesTheShare) {
    auto held = std::make_shared<Counter>(1);
    env.SetGlobal("held", held);
    env.DoString("held = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(held.use_count(), 1);
    // A collected object may drop its own references to script values.
    env.DoString("local c = Host.Game.Counter() c.onChange = function() end");
    env.DoString("collectgarbage() collectgarbage()");
    EXPECT_EQ(Counter::destroyed, 1);
    EXPECT_TRUE(env.ReferencedFunctions().empty());
}

TEST_F(LuaClassTest, BoundCallsWorkInsideCoroutines) {
    Lua::Function kept;
    env.Bind("Host.Keep", [&kept](Lua::Function f) { kept = std::move(f); });
    env.Bind("Host.CallKept", [&kept](int32_t x) { return kept.Call<int32_t>(x); });
    // The first step yields 1 + 1 = 2. After resuming, Add(2) gives 4, and the kept function,
    // called back through C++ from inside the coroutine, returns 40. The function was created in
    // that coroutine but must remain callable from outside it, hence the last call with 3.
    env.DoString(R"(
        local co = coroutine.wrap(function()
            local c = Host.Game.Counter(1)
            Host.Keep(function(x) return x * 10 end)
            coroutine.yield(c:Add(1))
            return Host.CallKept(c:Add(2))
        end)
        first = co()
        second = co()
        ok, err = coroutine.resume(coroutine.create(function() Host.Game.Counter():Explode('in co') end))
    )");
    EXPECT_EQ(env.GetGlobal<int32_t>("first"), 2);
    EXPECT_EQ(env.GetGlobal<int32_t>("second"), 40);
    EXPECT_FALSE(env.GetGlobal<bool>("ok"));
    EXPECT_EQ(env.GetGlobal<std::string>("err"), "Game.Counter.Explode: kaboom: in co");
    EXPECT_EQ(kept.Call<int32_t>(3), 30);
    EXPECT_EQ(Tracked::alive, 0);
}

// In turn: a type already bound under another name, a name already taken by another type, a base
// that was never bound, a path with an empty part, and a path that leads through a number where a
// table is needed.
TEST_F(LuaClassTest, RegistrationMistakesAreRefused) {
    EXPECT_THROW(Lua::Class<Counter>(env, "Other.Counter"), std::logic_error);
    EXPECT_THROW(Lua::Class<Widget>(env, "Game.Counter"), std::logic_error);
    struct Unbound {};
    struct Child : Unbound {};
    EXPECT_THROW(Lua::Class<Child>(env, "Child").base<Unbound>(), std::logic_error);
    EXPECT_THROW(Lua::Class<Life>(env, "Bad..Path"), std::invalid_argument);
    env.DoString("Host.Taken = 5");
    EXPECT_THROW(Lua::Class<Life>(env, "Taken.Life"), std::logic_error);
}

// The same mistake surfaces in two ways. Inside a script call it becomes a script error naming the
// function; pushed directly from C++ there is no script to report to, so it is a logic_error.
TEST_F(LuaClassTest, UnboundClassObjectIsAScriptError) {
    struct Loose {};
    auto loose = std::make_shared<Loose>();
    env.Bind("Host.MakeLoose", [loose] { return loose; });
    EXPECT_EQ(ErrorOf(env, "Host.MakeLoose()"),
              "Host.MakeLoose: host object of a class that is not bound in this lua environment");
    EXPECT_THROW(env.SetGlobal("l", loose), std::logic_error);
}

// A value may be given as the enum constant or as a plain integer. Scripts see only the integer,
// which converts back to the enum type on the way to C++.
TEST_F(LuaClassTest, EnumsAreTablesOfIntegers) {
    enum class KeyCode : int32_t { Escape = 27, Space = 32 };
    Lua::Enum(env, "Orvel.KeyCode").value("Escape", KeyCode::Escape).value("Space", 32);
    EXPECT_EQ(Eval<int32_t>(env, "return Host.Orvel.KeyCode.Escape"), 27);
    EXPECT_EQ(Eval<KeyCode>(env, "return Host.Orvel.KeyCode.Space"), KeyCode::Space);
}

// The lambda's copy of the token makes the count 2. It must fall back to 1 at Dispose, not later
// when the Env object itself is destroyed.
TEST_F(LuaClassTest, BoundCallablesAreReleasedWithTheState) {
    auto token = std::make_shared<int>(0);
    env.Bind("Host.Utils.Hold", [token] { return *token; });
    EXPECT_EQ(token.use_count(), 2);
    env.Dispose();
    EXPECT_EQ(token.use_count(), 1);
}

}  // namespace

// A class bound after a first, failed use of it: the failed lookup is not
// remembered.
struct LateBound {
    int32_t n = 4;
};
struct LateFactory {};

TEST_F(LuaClassTest, AClassBoundAfterAFailedUseIsFound) {
    // Binding Make does not need LateBound to be bound, since the class of the result is looked up
    // when the call returns. The same bound function therefore fails first and works after the
    // registration, giving n as 4.
    Lua::Class<LateFactory>(env, "Game.LateFactory").staticFunction("Make", [] {
        return std::make_shared<LateBound>();
    });
    EXPECT_NE(ErrorOf(env, "return Host.Game.LateFactory.Make()").find("not bound"),
              std::string::npos);
    Lua::Class<LateBound>(env, "Game.LateBound").property("n", &LateBound::n);
    EXPECT_EQ(Eval<int32_t>(env, "return Host.Game.LateFactory.Make().n"), 4);
}
