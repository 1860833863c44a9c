/*
 * Converts engine value types to and from Lua tables through one Stack specialisation per type.
 * Push builds a fresh table and leaves it on top of the stack, so a script holds a copy and its
 * changes do not reach the engine's value. Get checks for a table, then reads fields through the
 * detail helpers, answering Fail::Type for a non-table and Fail::Element for a bad or missing
 * required field. Ray, Plane and Bounds build on the Vector3 specialisation for their nested
 * tables. Match looks at no fields, so field errors surface in Get.
 */
#pragma once
// The engine's value types in scripts: plain tables with named fields.
//   Vector2 {x, y}, Vector3 {x, y, z}, Quaternion {x, y, z, w},
//   Rect {x, y, width, height}, Ray {origin = {x, y, z}, direction = {x, y, z}},
//   Plane {normal = {x, y, z}, distance},
//   Bounds {center = {x, y, z}, size = {x, y, z}},
//   Keyframe {time, value, inTangent, outTangent} (tangents 0 when left out).
// Reading takes the fields raw (no metamethods run) and wants every field a
// number; NaN and the infinities pass, as for any floating parameter.
// Include this before binding anything that takes or returns these types.
#include <utility>

#include <lua.hpp>

#include "engine/AnimationCurve.h"
#include "engine/Geometry.h"
#include "engine/Math.h"
#include "native/LuaStack.h"

namespace Lua {

namespace detail {

// t[name] of the table at `index` as a float, without metamethods.
inline Fail ReadNumberField(lua_State* L, int index, const char* name, float& out) {
    // The name goes on the stack before the lookup, so a relative index would now point one slot
    // off; callers pass an absolute one. The type test is strict: the string "3" fails here
    // although lua_tonumber would convert it. On failure `out` keeps its old value, and the pop
    // restores the stack either way.
    lua_pushstring(L, name);
    const bool isNumber = lua_rawget(L, index) == LUA_TNUMBER;
    if (isNumber) out = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return isNumber ? Fail::None : Fail::Element;
}

// Expects the table on top of the stack. Once the number is pushed the table sits at -2, and
// lua_setfield pops the number, leaving the table on top for the next field.
inline void SetNumberField(lua_State* L, const char* name, float value) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
    lua_setfield(L, -2, name);
}

// Reads the named number fields of the table at `index` into `out` in order.
template <size_t N>
Fail ReadNumberFields(lua_State* L, int index, const char* const (&names)[N],
                      float* const (&out)[N]) {
    // N is deduced from both arrays, so a list of names and a list of targets of different lengths
    // do not compile.
    if (!lua_istable(L, index)) return Fail::Type;
    // With three values on the stack, -1 becomes 3 and still means the table after a field name is
    // pushed on top of it.
    index = lua_absindex(L, index);
    for (size_t i = 0; i < N; ++i)
        if (Fail f = ReadNumberField(L, index, names[i], *out[i]); f != Fail::None) return f;
    // Fields are stored as they are read, and the first bad one ends the loop: for {x = 1, y =
    // "a"} the x target is already 1 when Fail::Element comes back.
    return Fail::None;
}

// t[name] of the table at `index` as a value of type T, without metamethods.
template <class T>
Fail ReadValueField(lua_State* L, int index, const char* name, T& out) {
    // Needs an absolute index too, as the name is pushed before the table is looked up.
    lua_pushstring(L, name);
    lua_rawget(L, index);
    const Fail f = Stack<T>::Get(L, -1, out);
    lua_pop(L, 1);
    // An inner failure becomes Fail::Element, because the outer value was a table and only its
    // content is wrong. A Ray without `origin` reads nil there, Vector3's Get answers Fail::Type,
    // and the caller sees Fail::Element.
    return f == Fail::None ? f : Fail::Element;
}

// Scores any table 1 and everything else 0. {x = 1, y = 2} therefore scores the same for Vector2
// as for Rect, and forms of a member that differ only in which of these types they take get equal
// scores.
inline int MatchTable(lua_State* L, int index) {
    return lua_istable(L, index) ? 1 : 0;
}

}  // namespace detail

// Surplus fields are ignored on reading: {x = 1, y = 2, z = 3} gives the vector (1, 2).
template <>
struct Stack<Orvel::Vector2> {
    static void Push(lua_State* L, Orvel::Vector2 v) {
        lua_createtable(L, 0, 2);
        detail::SetNumberField(L, "x", v.x);
        detail::SetNumberField(L, "y", v.y);
    }
    static Fail Get(lua_State* L, int index, Orvel::Vector2& out) {
        return detail::ReadNumberFields(L, index, {"x", "y"}, {&out.x, &out.y});
    }
    static int Match(lua_State* L, int index) { return detail::MatchTable(L, index); }
    static const char* Name(lua_State*) { return "Vector2 table {x, y}"; }
};

// Fields are found by name, so the positional table {1, 2, 3} has no `x` and fails with
// Fail::Element.
template <>
struct Stack<Orvel::Vector3> {
    static void Push(lua_State* L, Orvel::Vector3 v) {
        lua_createtable(L, 0, 3);
        detail::SetNumberField(L, "x", v.x);
        detail::SetNumberField(L, "y", v.y);
        detail::SetNumberField(L, "z", v.z);
    }
    static Fail Get(lua_State* L, int index, Orvel::Vector3& out) {
        return detail::ReadNumberFields(L, index, {"x", "y", "z"}, {&out.x, &out.y, &out.z});
    }
    static int Match(lua_State* L, int index) { return detail::MatchTable(L, index); }
    static const char* Name(lua_State*) { return "Vector3 table {x, y, z}"; }
};

// The four numbers are taken as given, with no normalising: a script that passes {x = 0, y = 0, z
// = 0, w = 2} gets exactly that into `out`.
template <>
struct Stack<Orvel::Quaternion> {
    static void Push(lua_State* L, Orvel::Quaternion q) {
        lua_createtable(L, 0, 4);
        detail::SetNumberField(L, "x", q.x);
        detail::SetNumberField(L, "y", q.y);
        detail::SetNumberField(L, "z", q.z);
        detail::SetNumberField(L, "w", q.w);
    }
    static Fail Get(lua_State* L, int index, Orvel::Quaternion& out) {
        return detail::ReadNumberFields(L, index, {"x", "y", "z", "w"},
                                        {&out.x, &out.y, &out.z, &out.w});
    }
    static int Match(lua_State* L, int index) { return detail::MatchTable(L, index); }
    static const char* Name(lua_State*) { return "Quaternion table {x, y, z, w}"; }
};

// Written with all four fields, while reading requires just `time` and `value`. {time = 1, value =
// 5} reads as a key with both tangents 0.
template <>
struct Stack<Orvel::Keyframe> {
    static void Push(lua_State* L, const Orvel::Keyframe& k) {
        lua_createtable(L, 0, 4);
        detail::SetNumberField(L, "time", k.time);
        detail::SetNumberField(L, "value", k.value);
        detail::SetNumberField(L, "inTangent", k.inTangent);
        detail::SetNumberField(L, "outTangent", k.outTangent);
    }
    // The tangents may be left out: a flat key.
    static Fail Get(lua_State* L, int index, Orvel::Keyframe& out) {
        if (Fail f = detail::ReadNumberFields(L, index, {"time", "value"}, {&out.time, &out.value});
            f != Fail::None)
            return f;
        // ReadNumberFields made only its own copy of the index absolute, so it is done again here
        // before names are pushed.
        index = lua_absindex(L, index);
        for (auto [name, field] :
             {std::pair{"inTangent", &out.inTangent}, std::pair{"outTangent", &out.outTangent}}) {
            *field = 0;
            // The first lookup tells a missing tangent from a wrong one. Nil keeps the 0 set
            // above, replacing whatever `out` held before, while false or a string goes on to
            // ReadNumberField and fails with Fail::Element.
            lua_pushstring(L, name);
            const int type = lua_rawget(L, index);
            lua_pop(L, 1);
            if (type == LUA_TNIL) continue;
            if (Fail f = detail::ReadNumberField(L, index, name, *field); f != Fail::None) return f;
        }
        return Fail::None;
    }
    static int Match(lua_State* L, int index) { return detail::MatchTable(L, index); }
    static const char* Name(lua_State*) {
        return "Keyframe table {time, value, inTangent, outTangent}";
    }
};

// Width and height are not checked for sign; negative values pass through in both directions.
template <>
struct Stack<Orvel::Rect> {
    static void Push(lua_State* L, Orvel::Rect r) {
        lua_createtable(L, 0, 4);
        detail::SetNumberField(L, "x", r.x);
        detail::SetNumberField(L, "y", r.y);
        detail::SetNumberField(L, "width", r.width);
        detail::SetNumberField(L, "height", r.height);
    }
    static Fail Get(lua_State* L, int index, Orvel::Rect& out) {
        return detail::ReadNumberFields(L, index, {"x", "y", "width", "height"},
                                        {&out.x, &out.y, &out.width, &out.height});
    }
    static int Match(lua_State* L, int index) { return detail::MatchTable(L, index); }
    static const char* Name(lua_State*) { return "Rect table {x, y, width, height}"; }
};

// The nested vectors are pushed above the outer table, which is then at -2, and lua_setfield pops
// each into it.
template <>
struct Stack<Orvel::Ray> {
    static void Push(lua_State* L, const Orvel::Ray& ray) {
        lua_createtable(L, 0, 2);
        Stack<Orvel::Vector3>::Push(L, ray.origin);
        lua_setfield(L, -2, "origin");
        Stack<Orvel::Vector3>::Push(L, ray.direction);
        lua_setfield(L, -2, "direction");
    }
    static Fail Get(lua_State* L, int index, Orvel::Ray& out) {
        if (!lua_istable(L, index)) return Fail::Type;
        index = lua_absindex(L, index);
        // Both parts are read into locals, so `out` is assigned only when the whole table is good,
        // unlike the flat types, which fill it field by field.
        Orvel::Vector3 origin, direction;
        if (Fail f = detail::ReadValueField(L, index, "origin", origin); f != Fail::None) return f;
        if (Fail f = detail::ReadValueField(L, index, "direction", direction); f != Fail::None)
            return f;
        out = Orvel::Ray(origin, direction);
        return Fail::None;
    }
    static int Match(lua_State* L, int index) { return detail::MatchTable(L, index); }
    static const char* Name(lua_State*) { return "Ray table {origin, direction}"; }
};

// Mixes a nested vector with a plain number, so reading uses both field helpers. {normal = {x = 0,
// y = 1, z = 0}, distance = "5"} fails on the distance and leaves `out` as it was.
template <>
struct Stack<Orvel::Plane> {
    static void Push(lua_State* L, const Orvel::Plane& plane) {
        lua_createtable(L, 0, 2);
        Stack<Orvel::Vector3>::Push(L, plane.normal);
        lua_setfield(L, -2, "normal");
        detail::SetNumberField(L, "distance", plane.distance);
    }
    static Fail Get(lua_State* L, int index, Orvel::Plane& out) {
        if (!lua_istable(L, index)) return Fail::Type;
        index = lua_absindex(L, index);
        Orvel::Vector3 normal;
        float distance = 0;
        if (Fail f = detail::ReadValueField(L, index, "normal", normal); f != Fail::None) return f;
        if (Fail f = detail::ReadNumberField(L, index, "distance", distance); f != Fail::None)
            return f;
        out = Orvel::Plane(normal, distance);
        return Fail::None;
    }
    static int Match(lua_State* L, int index) { return detail::MatchTable(L, index); }
    static const char* Name(lua_State*) { return "Plane table {normal, distance}"; }
};

// Scripts see what size() returns, and reading hands the `size` field to the constructor beside
// the center. As with Ray, `out` changes only after both vectors have been read.
template <>
struct Stack<Orvel::Bounds> {
    static void Push(lua_State* L, const Orvel::Bounds& bounds) {
        lua_createtable(L, 0, 2);
        Stack<Orvel::Vector3>::Push(L, bounds.center);
        lua_setfield(L, -2, "center");
        Stack<Orvel::Vector3>::Push(L, bounds.size());
        lua_setfield(L, -2, "size");
    }
    static Fail Get(lua_State* L, int index, Orvel::Bounds& out) {
        if (!lua_istable(L, index)) return Fail::Type;
        index = lua_absindex(L, index);
        Orvel::Vector3 center, size;
        if (Fail f = detail::ReadValueField(L, index, "center", center); f != Fail::None) return f;
        if (Fail f = detail::ReadValueField(L, index, "size", size); f != Fail::None) return f;
        out = Orvel::Bounds(center, size);
        return Fail::None;
    }
    static int Match(lua_State* L, int index) { return detail::MatchTable(L, index); }
    static const char* Name(lua_State*) { return "Bounds table {center, size}"; }
};

}  // namespace Lua
