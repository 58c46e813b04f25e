/*
 * Exposes the foldable menu to Lua: free functions with flat argument lists turn script tables and
 * function-table pairs into the index vectors and handlers the C++ menu takes, then forward the
 * call. Index tables go through Indexes, which reads them off the Lua stack as texts and leaves
 * judging them to ParseIndexTexts, so a bad element throws before the menu is touched. Register
 * binds these functions between opening and closing the class, several to one script name where
 * the argument lists differ.
 */
#include "ui/lists/FoldableMenuWrap.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/RectTransform.h"
#include "lunex/Lua.h"
#include "lunex/Wrap.h"
#include "ui/lists/FoldableMenu.h"

namespace {

using Kiv::FoldableMenu;
using Kiv::MenuHandler;
using M = FoldableMenu;
using Fn = lunex::LuaFunctionPtr;
using Tb = lunex::LuaTablePtr;

M* Get(engine::SceneObject* go) { return M::Get(go); }

// Elements 1..#t as their script texts (numbers and strings; anything else has none).
std::vector<int> Indexes(const Tb& table, bool distinct) {
    // A null reference, a dead one and one without a Lua state are all refused; an empty table
    // passes and leaves texts empty.
    if (!table || !table->IsAlive() || table->GetL() == nullptr) throw std::invalid_argument("an index array is required");
    lua_State* L = table->GetL();
    const int top = lua_gettop(L);
    table->Push(L);
    std::vector<std::optional<std::string>> texts;
    const int n = static_cast<int>(lua_objlen(L, -1));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, -1, i);
        const int t = lua_type(L, -1);
        // lua_tolstring turns a number into a string inside its stack slot. The slot is a copy
        // made by lua_rawgeti, so the script's table keeps its number.
        if (t == LUA_TNUMBER || t == LUA_TSTRING) {
            std::size_t len = 0;
            const char* s = lua_tolstring(L, -1, &len);
            texts.emplace_back(std::string(s, len));
        } else {
            // Any other value is passed on as its type name, such as "nil" or "boolean"; that is
            // no integer, so ParseIndexTexts throws.
            texts.emplace_back(std::string(lua_typename(L, t)));
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return M::ParseIndexTexts(texts, distinct);
}

void Build(M& m, float pH, float pS, float cH, float cS, Fn pb, Tb pbt, Fn cb, Tb cbt, Fn ps, Tb pst, Fn cs, Tb cst,
           Fn uf, Tb uft, Tb counts, float duration, bool autoScroll) {
    // Parsed before BuildMenu clears an earlier menu, so bad counts leave the old rows standing.
    // Repeats are allowed here: {3, 3, 0} means two parents with three children each and one with
    // none.
    const std::vector<int> childCounts = Indexes(counts, false);
    m.BuildMenu(pH, pS, cH, cS, {pb, pbt}, {cb, cbt}, {ps, pst}, {cs, cst}, {uf, uft}, childCounts, duration,
                autoScroll);
}
// Takes sixteen script arguments after the menu; the seventeenth, autoScroll, is then true.
void Build16(M& m, float pH, float pS, float cH, float cS, Fn pb, Tb pbt, Fn cb, Tb cbt, Fn ps, Tb pst, Fn cs, Tb cst,
             Fn uf, Tb uft, Tb counts, float duration) {
    Build(m, pH, pS, cH, cS, pb, pbt, cb, cbt, ps, pst, cs, cst, uf, uft, counts, duration, true);
}

// Index sets must be distinct: {0, 2, 2} throws instead of unfolding parent 2 twice.
void UnfoldSet1(M& m, Tb t) { m.UnfoldMenu(Indexes(t, true)); }
void UnfoldSet2(M& m, Tb t, int scrollTo) { m.UnfoldMenu(Indexes(t, true), scrollTo); }
void UnfoldSet3(M& m, Tb t, int scrollTo, bool animated) { m.UnfoldMenu(Indexes(t, true), scrollTo, animated); }
// Default arguments are not part of a function's type, so each argument count needs its own
// function to bind.
void Unfold1(M& m, int i) { m.UnfoldMenu(i); }
void Unfold2(M& m, int i, bool inverse) { m.UnfoldMenu(i, inverse); }
void Unfold3(M& m, int i, bool inverse, bool animated) { m.UnfoldMenu(i, inverse, animated); }
void Unfold4(M& m, int i, bool inverse, bool animated, bool scroll) { m.UnfoldMenu(i, inverse, animated, scroll); }
void SelectParent(M& m, Tb t) { m.SelectParent(Indexes(t, true)); }
void SelectChild(M& m, int parent, Tb t) { m.SelectChild(parent, Indexes(t, true)); }

bool GetAutoScroll(M& m) { return m.AutoScroll; }
void SetAutoScroll(M& m, bool v) { m.AutoScroll = v; }
float GetDuration(M& m) { return m.animDuration; }
void SetDuration(M& m, float v) { m.animDuration = v; }
bool HasInit(M& m) { return m.HasInit(); }
bool Animating(M& m) { return m.Animating(); }

}  // namespace

void Kiv_FoldableMenuWrap::Register(lunex::LuaState& L) {
    L.OpenClass(M::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&Get>);
    L.AddFunction("BuildMenu", lunex::Overloads<M, "BuildMenu", &Build16, &Build>);
    L.AddFunction("UnfoldMenu", lunex::Overloads<M, "UnfoldMenu", &Unfold1, &UnfoldSet1, &Unfold2, &UnfoldSet2,
                                                 &Unfold3, &UnfoldSet3, &Unfold4>);
    L.AddFunction("SelectParent", lunex::Fn<&SelectParent>);
    L.AddFunction("SelectChild", lunex::Fn<&SelectChild>);
    L.AddFunction("GetUnfoldedParentIndexes", lunex::Fn<&M::GetUnfoldedParentIndexes>);
    L.AddFunction("GetSelectedParentIndexes", lunex::Fn<&M::GetSelectedParentIndexes>);
    L.AddFunction("GetSelectedChildIndexes", lunex::Fn<&M::GetSelectedChildIndexes>);
    L.AddFunction("ClearMenu", lunex::Fn<&M::ClearMenu>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddVariable("AutoScroll", lunex::Getter<&GetAutoScroll>, lunex::Setter<&SetAutoScroll>);
    L.AddVariable("animDuration", lunex::Getter<&GetDuration>, lunex::Setter<&SetDuration>);
    // A null setter leaves the script with read access only.
    L.AddVariable("HasInit", lunex::Getter<&HasInit>, nullptr);
    L.AddVariable("animating", lunex::Getter<&Animating>, nullptr);
    L.CloseClass();
}
