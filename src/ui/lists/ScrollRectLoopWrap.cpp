/*
 * Makes the recycling list and its direction enumerations usable from scripts. Each Register opens
 * a class or enumeration on the script state, adds entries under their script names and closes it,
 * so additions must stay between those two calls. The free functions in the unnamed namespace
 * mostly take the list as first argument and forward to it, which gives the binding templates one
 * plain function where the class has a field, an overload or a default argument. They keep no
 * state: values are read from or written to the list at the moment the script asks.
 */
#include "ui/lists/ScrollRectLoopWrap.h"

#include <utility>

#include "core/SortTypeWrap.h"
#include "engine/RectTransform.h"
#include "lunex/Lua.h"
#include "lunex/Wrap.h"
#include "ui/lists/ScrollRectLoop.h"

namespace {

using Framework::CellSelectDelegate;
using Framework::CellUpdateDelegate;
using Framework::ScrollDir;
using Framework::ScrollRectLoop;
using Framework::SortType;
using engine::Vector2;
using Fn = lunex::LuaFunctionPtr;
using Tb = lunex::LuaTablePtr;
using L = ScrollRectLoop;

ScrollRectLoop* Get(engine::SceneObject* go) { return ScrollRectLoop::Get(go); }

// One script signature of Init or InitFix: the given leading parameters, the rest at their
// defaults. The typed forms take the size as 2D vectors, the script forms as four floats.
template <class... A>
bool InitWith(L& s, A... a) {
    // Overload resolution on the expanded pack picks the vector or the float form, and the class's
    // own defaults fill what is left out: with D, V, V, U the call runs with no select delegate,
    // SortType::None and both end spacings 0. The parameters are owned copies, so moving them on
    // is harmless to the caller.
    return s.Init(std::move(a)...);
}
// Works as InitWith does, with one more required int after the sizes for the number of cells per
// line.
template <class... A>
bool InitFixWith(L& s, A... a) {
    return s.InitFix(std::move(a)...);
}
using D = ScrollDir;
using V = Vector2;
using U = CellUpdateDelegate;
using C = CellSelectDelegate;
using O = SortType;
using F = float;

// A function pointer cannot carry a default argument, so the call without arguments is a separate
// function. Its true has to match the default of UpdateCells in the class, or scripts and C++
// would get different refreshes from the same call.
void UpdateCells0(L& s) { s.UpdateCells(true); }
void UpdateCells1(L& s, bool force) { s.UpdateCells(force); }

bool GetSeparate(L& s) { return s.enableSeparateFrameUpdate; }
void SetSeparate(L& s, bool v) { s.enableSeparateFrameUpdate = v; }
int GetFrameCount(L& s) { return s.frameUpdateCellCount; }
void SetFrameCount(L& s, int v) { s.frameUpdateCellCount = v; }
bool HasInit(L& s) { return s.HasInit(); }
Vector2 DefaultPos(L& s) { return s.DefaultScrollPosition(); }
ScrollDir Direction(L& s) { return s.Direction(); }
Vector2 GetNorm(L& s) { return s.NormalizedScrollPos(); }
void SetNorm(L& s, Vector2 v) { s.SetNormalizedScrollPos(v); }
float GetHPixel(L& s) { return s.HorizontalScrollPixel(); }
void SetHPixel(L& s, float v) { s.SetHorizontalScrollPixel(v); }
float GetVPixel(L& s) { return s.VerticalScrollPixel(); }
void SetVPixel(L& s, float v) { s.SetVerticalScrollPixel(v); }
Vector2 CellSize(L& s) { return s.CellSize(); }
Vector2 CellSizeAndSpace(L& s) { return s.CellSizeAndSpace(); }
Vector2 RankCellNum(L& s) { return s.RankCellNum(); }
int CurrPage(L& s) { return s.CurrPage(); }
int FirstVisual(L& s) { return s.FirstVisualCellIndex(); }
int TotalPage(L& s) { return s.TotalPage(); }
int GetTotal(L& s) { return s.TotalCellNum(); }
void SetTotal(L& s, int n) { s.SetTotalCellNum(n); }
L::DragCallback GetEndDrag(L& s) { return s.EndDragCallback; }
// This is a plain assignment, not an addition: it replaces whatever listeners other components
// have added to the field. A script that wants to keep them has to combine its own with the value
// it reads first.
void SetEndDrag(L& s, L::DragCallback c) { s.EndDragCallback = c; }
L::DragCallback GetBeginDrag(L& s) { return s.BeginDragCallback; }
void SetBeginDrag(L& s, L::DragCallback c) { s.BeginDragCallback = c; }
void BeginDrag(L& s, engine::PointerEventData& e) { s.OnBeginDrag(e); }
void EndDrag(L& s, engine::PointerEventData& e) { s.OnEndDrag(e); }

// The live map as a script table of data index -> the cell's fields as they stand now.
int RenderCellsGet(lua_State* ls) {
    // The receiver is taken from stack slot 2. The result is a snapshot built anew on each read,
    // so writing to it changes no cell, and a script that needs several fields should read the
    // property once and keep the table.
    const L& self = lunex::detail::VarReceiver<L>(ls, 2);
    // No array part is reserved because the keys are data indices, which start anywhere: a list
    // scrolled to items 40 to 47 has eight keys and no key 1. The second size is only an
    // allocation hint.
    lua_createtable(ls, 0, static_cast<int>(self.RenderCells().size()));
    for (const auto& [index, cell] : self.RenderCells()) {
        lua_pushinteger(ls, index);
        // The hint of 5 matches the fields set below. While they are filled the stack holds
        // result, index, cell table, so after each value is pushed the cell table sits at -2.
        lua_createtable(ls, 0, 5);
        lua_pushinteger(ls, cell->updateCount);
        lua_setfield(ls, -2, "updateCount");
        lua_pushinteger(ls, cell->cellIndex);
        lua_setfield(ls, -2, "cellIndex");
        lua_pushinteger(ls, cell->prevIndex);
        lua_setfield(ls, -2, "prevIndex");
        lunex::Stack<engine::RectTransform*>::Push(ls, cell->rectTransform.Get());
        lua_setfield(ls, -2, "rectTransform");
        // Stored as a boolean, not as a function. It is true while updateCount is 0 or 1 and false
        // from the second update on.
        lua_pushboolean(ls, cell->IsFirstUpdate() ? 1 : 0);
        lua_setfield(ls, -2, "IsFirstUpdate");
        // Takes the index at -2 and the cell table at -1 and pops both, which leaves the result
        // table on top for the next round and for the return.
        lua_rawset(ls, -3);
    }
    return 1;
}

}  // namespace

void Framework_ScrollRectLoopWrap::Register(lunex::LuaState& S) {
    S.OpenClass(L::StaticType(), &engine::Component::StaticType());
    S.AddFunction("Get", lunex::Fn<&Get>);
    // The argument count alone does not identify a form: six arguments fit both D, V, V, U, C, O
    // and D, F, F, F, F, Fn, and seven and eight overlap too. The types from the second argument
    // on tell them apart. Only trailing arguments can be dropped, so each shorter list here is a
    // prefix of the longest one of its form.
    S.AddFunction("Init",
                  lunex::Overloads<L, "Init", &InitWith<D, V, V, U>, &InitWith<D, V, V, U, C>, &InitWith<D, V, V, U, C, O>,
                                   &InitWith<D, V, V, U, C, O, F>, &InitWith<D, V, V, U, C, O, F, F>,
                                   &InitWith<D, F, F, F, F, Fn>, &InitWith<D, F, F, F, F, Fn, Tb>,
                                   &InitWith<D, F, F, F, F, Fn, Tb, Fn>, &InitWith<D, F, F, F, F, Fn, Tb, Fn, Tb>,
                                   &InitWith<D, F, F, F, F, Fn, Tb, Fn, Tb, O>,
                                   &InitWith<D, F, F, F, F, Fn, Tb, Fn, Tb, O, F>,
                                   &InitWith<D, F, F, F, F, Fn, Tb, Fn, Tb, O, F, F>>);
    // The extra int moves the overlap to seven, eight and nine arguments. A parameter added to
    // InitFix needs its own longer entry here before scripts can pass it.
    S.AddFunction("InitFix",
                  lunex::Overloads<L, "InitFix", &InitFixWith<D, V, V, int, U>, &InitFixWith<D, V, V, int, U, C>,
                                   &InitFixWith<D, V, V, int, U, C, O>, &InitFixWith<D, V, V, int, U, C, O, F>,
                                   &InitFixWith<D, V, V, int, U, C, O, F, F>, &InitFixWith<D, F, F, F, F, int, Fn>,
                                   &InitFixWith<D, F, F, F, F, int, Fn, Tb>, &InitFixWith<D, F, F, F, F, int, Fn, Tb, Fn>,
                                   &InitFixWith<D, F, F, F, F, int, Fn, Tb, Fn, Tb>,
                                   &InitFixWith<D, F, F, F, F, int, Fn, Tb, Fn, Tb, O>,
                                   &InitFixWith<D, F, F, F, F, int, Fn, Tb, Fn, Tb, O, F>,
                                   &InitFixWith<D, F, F, F, F, int, Fn, Tb, Fn, Tb, O, F, F>>);
    S.AddFunction("_InitFix", lunex::Fn<&L::_InitFix>);
    S.AddFunction("SetCellsUpdateFinishHandler", lunex::Fn<&L::SetCellsUpdateFinishHandler>);
    S.AddFunction("UpdateCells", lunex::Overloads<L, "UpdateCells", &UpdateCells0, &UpdateCells1>);
    S.AddFunction("UpdateCell", lunex::Fn<&L::UpdateCell>);
    S.AddFunction("UpdateVisualCells", lunex::Fn<&L::UpdateVisualCells>);
    S.AddFunction("SelectCell", lunex::Fn<&L::SelectCell>);
    S.AddFunction("IsVisual", lunex::Fn<&L::IsVisual>);
    S.AddFunction("GetRenderCellRect", lunex::Fn<&L::GetRenderCellRect>);
    S.AddFunction("ClearCells", lunex::Fn<&L::ClearCells>);
    S.AddFunction("Clear", lunex::Fn<&L::Clear>);
    S.AddFunction("RemoveUpdateDelegate", lunex::Fn<&L::RemoveUpdateDelegate>);
    S.AddFunction("OnScrollRectValueChange", lunex::Fn<&L::OnScrollRectValueChange>);
    S.AddFunction("OnBeginDrag", lunex::Fn<&BeginDrag>);
    S.AddFunction("OnEndDrag", lunex::Fn<&EndDrag>);
    // Lua consults __eq when two distinct userdata are compared with ==, so the comparison is not
    // left to the identity of the script handles.
    S.AddFunction("__eq", lunex::ObjectEq);
    S.AddVariable("enableSeparateFrameUpdate", lunex::Getter<&GetSeparate>, lunex::Setter<&SetSeparate>);
    S.AddVariable("frameUpdateCellCount", lunex::Getter<&GetFrameCount>, lunex::Setter<&SetFrameCount>);
    // A null setter, here and below, means that the entry is registered for reading only.
    S.AddVariable("HasInit", lunex::Getter<&HasInit>, nullptr);
    S.AddVariable("DefaultScrollPosition", lunex::Getter<&DefaultPos>, nullptr);
    S.AddVariable("Direction", lunex::Getter<&Direction>, nullptr);
    S.AddVariable("NormalizedScrollPos", lunex::Getter<&GetNorm>, lunex::Setter<&SetNorm>);
    S.AddVariable("HorizontalScrollPixel", lunex::Getter<&GetHPixel>, lunex::Setter<&SetHPixel>);
    S.AddVariable("VerticalScrollPixel", lunex::Getter<&GetVPixel>, lunex::Setter<&SetVPixel>);
    S.AddVariable("CellSize", lunex::Getter<&CellSize>, nullptr);
    S.AddVariable("CellSizeAndSpace", lunex::Getter<&CellSizeAndSpace>, nullptr);
    S.AddVariable("RankCellNum", lunex::Getter<&RankCellNum>, nullptr);
    // Bound raw because the getter builds its table directly on the Lua stack instead of returning
    // a C++ value.
    S.AddVariable("RenderCells", lunex::RawFn<&RenderCellsGet>, nullptr);
    S.AddVariable("CurrPage", lunex::Getter<&CurrPage>, nullptr);
    S.AddVariable("FirstVisualCellIndex", lunex::Getter<&FirstVisual>, nullptr);
    S.AddVariable("TotalPage", lunex::Getter<&TotalPage>, nullptr);
    S.AddVariable("TotalCellNum", lunex::Getter<&GetTotal>, lunex::Setter<&SetTotal>);
    S.AddVariable("EndDragCallback", lunex::Getter<&GetEndDrag>, lunex::Setter<&SetEndDrag>);
    S.AddVariable("BeginDragCallback", lunex::Getter<&GetBeginDrag>, lunex::Setter<&SetBeginDrag>);
    S.CloseClass();
}

// The enumerators become entries with a getter and no setter. Scripts need them for the first
// argument of Init and InitFix, and a new enumerator stays unknown by name until it gets its own
// line here.
void Framework_ScrollDirWrap::Register(lunex::LuaState& S) {
    using E = Framework::ScrollDir;
    S.OpenEnum(lunex::EnumInfo<E>::Type());
    S.AddVariable("Horizontal", lunex::EnumValue<E::Horizontal>, nullptr);
    S.AddVariable("Vertical", lunex::EnumValue<E::Vertical>, nullptr);
    S.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    S.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

void Framework_ScrollRotateDirWrap::Register(lunex::LuaState& S) {
    using E = Framework::ScrollRotateDir;
    S.OpenEnum(lunex::EnumInfo<E>::Type());
    S.AddVariable("CW", lunex::EnumValue<E::CW>, nullptr);
    S.AddVariable("CCW", lunex::EnumValue<E::CCW>, nullptr);
    S.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    S.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}
