/*
 * Binds the irregular list and its entry record to scripts through plain functions whose
 * signatures the binding templates can read. A C++ function pointer carries no default arguments,
 * so each argument count gets a small function of its own, and an overload set puts them back
 * under one script name. The list's wrappers pass straight on to it, except the one for the live
 * cells, which builds its table by hand on the Lua stack.
 */
#include "ui/lists/IrregularLoopWrap.h"

#include <utility>

#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "lunex/Lua.h"
#include "lunex/Wrap.h"
#include "ui/lists/IrregularLoop.h"
#include "ui/lists/ScrollRectLoopWrap.h"

namespace {

using Framework::IrregularInfo;
using Framework::IrregularInfoList;
using Framework::IrregularLoop;
using Framework::IrregularUpdateDelegate;
using Framework::ScrollDir;
using engine::Vector2;
using Fn = lunex::LuaFunctionPtr;
using Tb = lunex::LuaTablePtr;
using T = IrregularLoop;

T* Get(engine::SceneObject* go) { return T::Get(go); }
// Leaves the target table at the empty default of the list's Init.
bool InitScript1(T& s, ScrollDir d, IrregularInfoList list, Fn f) { return s.Init(d, std::move(list), std::move(f)); }
bool InitScript2(T& s, ScrollDir d, IrregularInfoList list, Fn f, Tb t) {
    return s.Init(d, std::move(list), std::move(f), std::move(t));
}
// Selects the list's delegate overload, so no script function or target is passed along.
bool InitTyped(T& s, ScrollDir d, IrregularInfoList list, IrregularUpdateDelegate u) {
    return s.Init(d, std::move(list), std::move(u));
}
// Info1 leaves both flags at the list's defaults, which are true; Info2 lets the script choose
// force and still removes old cells.
void Info1(T& s, IrregularInfoList list) { s.UpdateIrregularInfo(std::move(list)); }
void Info2(T& s, IrregularInfoList list, bool force) { s.UpdateIrregularInfo(std::move(list), force); }
void Info3(T& s, IrregularInfoList list, bool force, bool remove) {
    s.UpdateIrregularInfo(std::move(list), force, remove);
}
// Same scheme as the entry updates above: a flag the script omits is true.
void Cells0(T& s) { s.UpdateCells(); }
void Cells1(T& s, bool force) { s.UpdateCells(force); }
void Cells2(T& s, bool force, bool remove) { s.UpdateCells(force, remove); }
// Null when the entry has no live cell, which is the test IsVisual makes.
engine::RectTransform* CellRect(T& s, int index) { return s.GetRenderCellRect(index); }

Vector2 DefaultPos(T& s) { return s.DefaultPosition(); }
Vector2 GetNorm(T& s) { return s.NormalizedScrollPos(); }
void SetNorm(T& s, Vector2 v) { s.SetNormalizedScrollPos(v); }
float GetHPixel(T& s) { return s.HorizontalScrollPixel(); }
void SetHPixel(T& s, float v) { s.SetHorizontalScrollPixel(v); }
float GetVPixel(T& s) { return s.VerticalScrollPixel(); }
void SetVPixel(T& s, float v) { s.SetVerticalScrollPixel(v); }
ScrollDir Direction(T& s) { return s.Direction(); }
IrregularInfoList InfoList(T& s) { return s.InfoList(); }
bool HasInit(T& s) { return s.HasInit(); }

// The live map as a script table: entry index -> {info, cellGO, cellRect} as they stand now.
int RenderCellsGet(lua_State* ls) {
    // Each read builds a new table, so a script that keeps or changes it does not touch the list's
    // own map.
    const T& self = lunex::detail::VarReceiver<T>(ls, 2);
    // Presizes the hash part only: entry indices start at 0 and the shown range can begin further
    // on, say at 7, 8, 9, so the keys need not form a Lua sequence.
    lua_createtable(ls, 0, static_cast<int>(self.RenderCells().size()));
    for (const auto& [index, cell] : self.RenderCells()) {
        // The key goes on before the record because lua_rawset below wants the outer table at -3,
        // the key at -2 and the record at -1.
        lua_pushinteger(ls, index);
        lua_createtable(ls, 0, 3);
        lunex::Stack<std::shared_ptr<IrregularInfo>>::Push(ls, cell->info);
        // With the value on top the record is at -2; setting the field pops the value, so the next
        // field finds the same layout.
        lua_setfield(ls, -2, "info");
        lunex::Stack<engine::SceneObject*>::Push(ls, cell->cellGO());
        lua_setfield(ls, -2, "cellGO");
        lunex::Stack<engine::RectTransform*>::Push(ls, cell->cellRect.Get());
        lua_setfield(ls, -2, "cellRect");
        // Pops key and record, leaving the outer table on top for the next cell and, after the
        // last one, as the single result.
        lua_rawset(ls, -3);
    }
    return 1;
}

int GetType(IrregularInfo& i) { return i.type; }
void SetType(IrregularInfo& i, int v) { i.type = v; }
int GetLineWidth(IrregularInfo& i) { return i.lineWidth; }
// Changes the entry alone; nothing here lays the list out again, so cell positions follow only at
// its next layout.
void SetLineWidth(IrregularInfo& i, int v) { i.lineWidth = v; }
lunex::Value GetParam(IrregularInfo& i) { return i.param; }
void SetParam(IrregularInfo& i, lunex::Value v) { i.param = std::move(v); }

}  // namespace

void Framework_IrregularLoopWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&Get>);
    // The first and third forms take equally many arguments; only the type of the last one, script
    // function or delegate, tells them apart.
    L.AddFunction("Init", lunex::Overloads<T, "Init", &InitScript1, &InitScript2, &InitTyped>);
    L.AddFunction("UpdateIrregularInfo", lunex::Overloads<T, "UpdateIrregularInfo", &Info1, &Info2, &Info3>);
    L.AddFunction("UpdateCells", lunex::Overloads<T, "UpdateCells", &Cells0, &Cells1, &Cells2>);
    L.AddFunction("UpdateCell", lunex::Fn<&T::UpdateCell>);
    L.AddFunction("GetRenderCellRect", lunex::Fn<&CellRect>);
    // A second name for the same function: it also returns the rectangle, not the cell record that
    // RenderCells gives.
    L.AddFunction("GetRenderCell", lunex::Fn<&CellRect>);
    L.AddFunction("IsVisual", lunex::Fn<&T::IsVisual>);
    L.AddFunction("OnScrollRectValueChange", lunex::Fn<&T::OnScrollRectValueChange>);
    L.AddFunction("ClearCells", lunex::Fn<&T::ClearCells>);
    L.AddFunction("Clear", lunex::Fn<&T::Clear>);
    L.AddFunction("__eq", lunex::ObjectEq);
    // A null setter leaves the variable without a write function.
    L.AddVariable("DefaultPosition", lunex::Getter<&DefaultPos>, nullptr);
    L.AddVariable("NormalizedScrollPos", lunex::Getter<&GetNorm>, lunex::Setter<&SetNorm>);
    L.AddVariable("HorizontalScrollPixel", lunex::Getter<&GetHPixel>, lunex::Setter<&SetHPixel>);
    L.AddVariable("VerticalScrollPixel", lunex::Getter<&GetVPixel>, lunex::Setter<&SetVPixel>);
    // Bound raw because it works on the Lua stack itself and returns its own result count.
    L.AddVariable("RenderCells", lunex::RawFn<&RenderCellsGet>, nullptr);
    L.AddVariable("Direction", lunex::Getter<&Direction>, nullptr);
    L.AddVariable("InfoList", lunex::Getter<&InfoList>, nullptr);
    L.AddVariable("HasInit", lunex::Getter<&HasInit>, nullptr);
    L.CloseClass();
}

void Framework_IrregularInfoWrap::Register(lunex::LuaState& L) {
    using I = IrregularInfo;
    L.OpenClass(I::StaticType());
    // The parameter is optional for scripts: two integers alone make an entry too.
    L.AddFunction("New", lunex::Ctor<I, lunex::Args<int, int>, lunex::Args<int, int, lunex::Value>>);
    L.AddVariable("type", lunex::Getter<&GetType>, lunex::Setter<&SetType>);
    L.AddVariable("lineWidth", lunex::Getter<&GetLineWidth>, lunex::Setter<&SetLineWidth>);
    L.AddVariable("param", lunex::Getter<&GetParam>, lunex::Setter<&SetParam>);
    L.CloseClass();
}
