/*
 * Exposes the tree list component and its root and node records to Lua. Most calls reach the
 * component through thin forwarders or direct member pointers, with the binding library converting
 * the arguments. Two calls whose arguments vary in form or number read the Lua stack themselves,
 * check all they read, and only then call the component once. A malformed argument therefore
 * throws std::invalid_argument before the list has changed. The forwarders keep no state of their
 * own; everything lives in the component or on the Lua stack.
 */
#include "ui/lists/TreeLoopWrap.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/RectTransform.h"
#include "lunex/Lua.h"
#include "lunex/Wrap.h"
#include "ui/lists/ScrollRectLoopWrap.h"
#include "ui/lists/TreeLoop.h"

namespace {

using Framework::ScrollDir;
using Framework::TreeLoop;
using Framework::TreeNodeInfo;
using Framework::TreeRootInfo;
using Framework::TreeRootInfoList;
using engine::Vector2;
using Fn = lunex::LuaFunctionPtr;
using Tb = lunex::LuaTablePtr;
using T = TreeLoop;
using Cb = TreeLoop::CompleteCallback;

std::invalid_argument InvalidArguments(const char* method) {
    return std::invalid_argument(std::string("invalid arguments to method: Framework.TreeLoop.") + method);
}

// For the raw functions, which get no converted arguments: slot 1 must hold the list. A value of
// the wrong type fails Test, while one of the right type with no object behind it gives a null
// pointer and the second message. The returned reference is never null.
TreeLoop& Self(lua_State* L, const char* method) {
    if (!lunex::Stack<TreeLoop*>::Test(L, 1)) throw InvalidArguments(method);
    TreeLoop* self = lunex::Stack<TreeLoop*>::Get(L, 1);
    if (self == nullptr) throw std::invalid_argument(std::string("TreeLoop.") + method + " called on a nil or destroyed list");
    return *self;
}

TreeLoop* Get(engine::SceneObject* go) { return TreeLoop::Get(go); }

// C++ default arguments don't travel with a function pointer, so each argument count a script may
// use needs its own forwarder. What is left out takes the default declared in the header.
bool InitScript1(T& s, int d, Fn f) { return s.Init(d, std::move(f)); }
bool InitScript2(T& s, int d, Fn f, Tb t) { return s.Init(d, std::move(f), std::move(t)); }
bool InitScript3(T& s, int d, Fn f, Tb t, Fn sf) { return s.Init(d, std::move(f), std::move(t), std::move(sf)); }
bool InitScript4(T& s, int d, Fn f, Tb t, Fn sf, Tb st) {
    return s.Init(d, std::move(f), std::move(t), std::move(sf), std::move(st));
}
// Takes four arguments after the list, as InitScript3 does, so the two can only be told apart by
// argument types, not by count.
bool InitTyped(T& s, ScrollDir d, TreeRootInfoList list, Framework::TreeRootUpdateDelegate root,
               Framework::TreeNodeUpdateDelegate node) {
    return s.Init(d, std::move(list), std::move(root), std::move(node));
}

// With no arguments this is a forced update that also removes old cells, the header's defaults.
void UpdateCells0(T& s) { s.UpdateCells(); }
void UpdateCells1(T& s, bool force) { s.UpdateCells(force); }
void UpdateCells2(T& s, bool force, bool remove) { s.UpdateCells(force, remove); }

// One index is a position in the flattened list; two are a root and a child, where child -1 means
// the root itself.
engine::RectTransform* CellRect1(T& s, int flat) { return s.GetRenderCellRect(flat); }
engine::RectTransform* CellRect2(T& s, int root, int node) { return s.GetRenderCellRect(root, node); }

// The shorter forms animate over DefaultTweenTime, 0.5, without a completion callback.
void Expand1(T& s, int i) { s.Expand(i); }
void Expand2(T& s, int i, bool tr) { s.Expand(i, tr); }
void Expand3(T& s, int i, bool tr, float time) { s.Expand(i, tr, time); }
void Expand4(T& s, int i, bool tr, float time, Cb cb) { s.Expand(i, tr, time, std::move(cb)); }
void Shrink1(T& s, int i) { s.Shrink(i); }
void Shrink2(T& s, int i, bool tr) { s.Shrink(i, tr); }
void Shrink3(T& s, int i, bool tr, float time) { s.Shrink(i, tr, time); }
void Shrink4(T& s, int i, bool tr, float time, Cb cb) { s.Shrink(i, tr, time, std::move(cb)); }
void Reverse1(T& s, int i) { s.ExpandReverse(i); }
void Reverse2(T& s, int i, float time) { s.ExpandReverse(i, time); }
void Reverse3(T& s, int i, float time, Cb cb) { s.ExpandReverse(i, time, std::move(cb)); }

// Returns the list by value, so scripts get no reference into the component's own member.
TreeRootInfoList InfoList(T& s) { return s.InfoList(); }
ScrollDir Direction(T& s) { return s.Direction(); }
bool HasInit(T& s) { return s.HasInit(); }
Vector2 GetNorm(T& s) { return s.NormalizedScrollPos(); }
void SetNorm(T& s, Vector2 v) { s.SetNormalizedScrollPos(v); }
float GetHPixel(T& s) { return s.HorizontalScrollPixel(); }
void SetHPixel(T& s, float v) { s.SetHorizontalScrollPixel(v); }
float GetVPixel(T& s) { return s.VerticalScrollPixel(); }
void SetVPixel(T& s, float v) { s.SetVerticalScrollPixel(v); }

// The eight keys of a script root table, read whole before anything is built.
constexpr const char* kNumberKeys[] = {"rootType",        "rootIndex",
                                       "rootLength",      "childNodeType",
                                       "childNodeLength", "childNodeCountEachLine",
                                       "childNodeCount"};

// Expects idx to be an absolute stack index, since the pushes below would shift a relative one.
// Reads are raw, so fields supplied through a metatable's __index count as missing. An empty table
// gives an empty list.
TreeRootInfoList ReadRootTables(lua_State* L, int idx) {
    const int top = lua_gettop(L);
    const auto count = static_cast<int>(lua_objlen(L, idx));
    TreeRootInfoList list;
    list.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const std::string where = "TreeLoop.UpdateTreeInfoList: root " + std::to_string(i);
        lua_rawgeti(L, idx, i);
        const int root = lua_gettop(L);
        if (lua_type(L, root) != LUA_TTABLE) {
            // The type name has to be read before lua_settop drops the value it describes.
            const std::string kind = luaL_typename(L, root);
            lua_settop(L, top);
            throw std::invalid_argument(where + " is a " + kind + ", not a table");
        }
        // Slots follow the order of kNumberKeys, which must also match the constructor's
        // parameters: v[0] is rootType and v[6] is childNodeCount. Reordering one without the
        // other would silently swap fields.
        int v[7] = {};
        for (int k = 0; k < 7; ++k) {
            lua_pushstring(L, kNumberKeys[k]);
            lua_rawget(L, root);
            // lua_type is strict, so a numeric string such as "3" is refused and a missing key is
            // reported as nil.
            if (lua_type(L, -1) != LUA_TNUMBER) {
                const std::string kind = luaL_typename(L, -1);
                lua_settop(L, top);
                throw std::invalid_argument(where + ": \"" + kNumberKeys[k] + "\" must be a number, not " + kind);
            }
            v[k] = lunex::detail::TruncateNumber<int>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        lua_pushstring(L, "isExpanded");
        lua_rawget(L, root);
        if (lua_type(L, -1) != LUA_TBOOLEAN) {
            const std::string kind = luaL_typename(L, -1);
            lua_settop(L, top);
            throw std::invalid_argument(where + ": \"isExpanded\" must be a boolean, not " + kind);
        }
        const bool expanded = lua_toboolean(L, -1) != 0;
        // Drops the root table and the boolean together. With top at 2, the root sits in slot 3
        // and each field in slot 4, and every round ends back at 2, so the stack doesn't grow with
        // the number of roots.
        lua_settop(L, top);
        list.push_back(std::make_shared<TreeRootInfo>(v[0], v[1], v[2], v[3], v[4], v[5], v[6], expanded));
    }
    return list;
}

// A table of root tables, or a list (table or array) of TreeRootInfo records.
int UpdateTreeInfoList(lua_State* L) {
    if (lua_gettop(L) != 2) throw InvalidArguments("UpdateTreeInfoList");
    TreeLoop& self = Self(L, "UpdateTreeInfoList");
    bool records = lua_type(L, 2) == LUA_TUSERDATA;
    if (lua_type(L, 2) == LUA_TTABLE) {
        // The first element decides how the whole table is read. An empty table yields nil here,
        // so it goes to ReadRootTables and replaces the roots with none.
        lua_rawgeti(L, 2, 1);
        records = lua_type(L, -1) == LUA_TUSERDATA;
        lua_pop(L, 1);
        if (!records) {
            // The argument is built in full before the call, so a bad entry at any position leaves
            // the present roots in place.
            self.UpdateTreeInfoList(ReadRootTables(L, 2));
            return 0;
        }
    }
    if (!records || !lunex::Stack<TreeRootInfoList>::Test(L, 2)) throw InvalidArguments("UpdateTreeInfoList");
    self.UpdateTreeInfoList(lunex::Stack<TreeRootInfoList>::Get(L, 2));
    return 0;
}

// ExpandOnly(rootIndex, ...) or ExpandOnly(bReverse, rootIndex, ...).
int ExpandOnly(lua_State* L) {
    TreeLoop& self = Self(L, "ExpandOnly");
    const int top = lua_gettop(L);
    int i = 2;
    bool reverse = false;
    // A boolean in slot 2 is the direction flag and moves the indices to slot 3. Arguments true,
    // 0, 2 give reverse with roots {0, 2}; a lone 3 gives {3} opened forwards.
    if (top >= 2 && lua_type(L, 2) == LUA_TBOOLEAN) {
        reverse = lua_toboolean(L, 2) != 0;
        i = 3;
    }
    std::vector<int> roots;
    for (; i <= top; ++i) {
        if (lua_type(L, i) != LUA_TNUMBER) throw InvalidArguments("ExpandOnly");
        roots.push_back(lunex::detail::TruncateNumber<int>(lua_tonumber(L, i)));
    }
    // Indices are passed on without a shift from Lua's counting. With none given, the empty vector
    // collapses every root.
    self.ExpandOnly(reverse, roots);
    return 0;
}

float GetRatio(TreeRootInfo& r) { return r.ChildMaskRatio; }
// Only stores the number; no list is laid out or refreshed from here.
void SetRatio(TreeRootInfo& r, float v) { r.ChildMaskRatio = v; }

}  // namespace

// The strings are the names scripts call, so renaming one breaks them. Registrations belong
// between OpenClass and CloseClass.
void Framework_TreeLoopWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&Get>);
    L.AddFunction("Init", lunex::Overloads<T, "Init", &InitScript1, &InitScript2, &InitScript3, &InitScript4, &InitTyped>);
    L.AddFunction("UpdateTreeInfoList", lunex::RawFn<&UpdateTreeInfoList>);
    L.AddFunction("UpdateCells", lunex::Overloads<T, "UpdateCells", &UpdateCells0, &UpdateCells1, &UpdateCells2>);
    L.AddFunction("OnScrollRectValueChange", lunex::Fn<&T::OnScrollRectValueChange>);
    L.AddFunction("GetRenderCellRect", lunex::Overloads<T, "GetRenderCellRect", &CellRect1, &CellRect2>);
    L.AddFunction("IsVisual", lunex::Fn<&T::IsVisual>);
    L.AddFunction("GetRootInfo", lunex::Fn<&T::GetRootInfo>);
    L.AddFunction("GetNodeInfo", lunex::Fn<&T::GetNodeInfo>);
    L.AddFunction("isExpand", lunex::Fn<&T::isExpand>);
    L.AddFunction("ExpandOnly", lunex::RawFn<&ExpandOnly>);
    L.AddFunction("Expand", lunex::Overloads<T, "Expand", &Expand1, &Expand2, &Expand3, &Expand4>);
    L.AddFunction("Shrink", lunex::Overloads<T, "Shrink", &Shrink1, &Shrink2, &Shrink3, &Shrink4>);
    L.AddFunction("ExpandReverse", lunex::Overloads<T, "ExpandReverse", &Reverse1, &Reverse2, &Reverse3>);
    L.AddFunction("SelectCell", lunex::Fn<&T::SelectCell>);
    L.AddFunction("ClearCells", lunex::Fn<&T::ClearCells>);
    L.AddFunction("Clear", lunex::Fn<&T::Clear>);
    // Lua compares distinct userdata with == through __eq.
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddConstant("DefaultTweenTime", T::DefaultTweenTime);
    // A null setter goes with the properties that have no writing forwarder.
    L.AddVariable("InfoList", lunex::Getter<&InfoList>, nullptr);
    L.AddVariable("Direction", lunex::Getter<&Direction>, nullptr);
    L.AddVariable("HasInit", lunex::Getter<&HasInit>, nullptr);
    L.AddVariable("NormalizedScrollPos", lunex::Getter<&GetNorm>, lunex::Setter<&SetNorm>);
    L.AddVariable("HorizontalScrollPixel", lunex::Getter<&GetHPixel>, lunex::Setter<&SetHPixel>);
    L.AddVariable("VerticalScrollPixel", lunex::Getter<&GetVPixel>, lunex::Setter<&SetVPixel>);
    L.CloseClass();
}

void Framework_TreeRootInfoWrap::Register(lunex::LuaState& L) {
    L.OpenClass(TreeRootInfo::StaticType(), &TreeNodeInfo::StaticType());
    // The integers come in the same order as kNumberKeys; the longer form adds the expanded flag
    // that ReadRootTables always passes.
    L.AddFunction("New", lunex::Ctor<TreeRootInfo, lunex::Args<int, int, int, int, int, int, int>,
                                     lunex::Args<int, int, int, int, int, int, int, bool>>);
    L.AddVariable("ChildMaskRatio", lunex::Getter<&GetRatio>, lunex::Setter<&SetRatio>);
    L.CloseClass();
}

void Framework_TreeNodeInfoWrap::Register(lunex::LuaState& L) {
    L.OpenClass(TreeNodeInfo::StaticType());
    L.AddFunction("New", lunex::Ctor<TreeNodeInfo, lunex::Args<int, int, int, int, int>>);
    L.CloseClass();
}
