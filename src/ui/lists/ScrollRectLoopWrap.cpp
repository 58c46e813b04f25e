#include "ui/lists/ScrollRectLoopWrap.h"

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

// Typed forms, each trailing default left out in turn.
bool T4(L& s, ScrollDir d, Vector2 z, Vector2 p, CellUpdateDelegate u) { return s.Init(d, z, p, u); }
bool T5(L& s, ScrollDir d, Vector2 z, Vector2 p, CellUpdateDelegate u, CellSelectDelegate c) {
    return s.Init(d, z, p, u, c);
}
bool T6(L& s, ScrollDir d, Vector2 z, Vector2 p, CellUpdateDelegate u, CellSelectDelegate c, SortType o) {
    return s.Init(d, z, p, u, c, o);
}
bool T7(L& s, ScrollDir d, Vector2 z, Vector2 p, CellUpdateDelegate u, CellSelectDelegate c, SortType o, float a) {
    return s.Init(d, z, p, u, c, o, a);
}
bool T8(L& s, ScrollDir d, Vector2 z, Vector2 p, CellUpdateDelegate u, CellSelectDelegate c, SortType o, float a,
        float b) {
    return s.Init(d, z, p, u, c, o, a, b);
}
// Script forms.
bool S6(L& s, ScrollDir d, float w, float h, float sh, float sv, Fn u) { return s.Init(d, w, h, sh, sv, u); }
bool S7(L& s, ScrollDir d, float w, float h, float sh, float sv, Fn u, Tb ut) { return s.Init(d, w, h, sh, sv, u, ut); }
bool S8(L& s, ScrollDir d, float w, float h, float sh, float sv, Fn u, Tb ut, Fn c) {
    return s.Init(d, w, h, sh, sv, u, ut, c);
}
bool S9(L& s, ScrollDir d, float w, float h, float sh, float sv, Fn u, Tb ut, Fn c, Tb ct) {
    return s.Init(d, w, h, sh, sv, u, ut, c, ct);
}
bool S10(L& s, ScrollDir d, float w, float h, float sh, float sv, Fn u, Tb ut, Fn c, Tb ct, SortType o) {
    return s.Init(d, w, h, sh, sv, u, ut, c, ct, o);
}
bool S11(L& s, ScrollDir d, float w, float h, float sh, float sv, Fn u, Tb ut, Fn c, Tb ct, SortType o, float a) {
    return s.Init(d, w, h, sh, sv, u, ut, c, ct, o, a);
}
bool S12(L& s, ScrollDir d, float w, float h, float sh, float sv, Fn u, Tb ut, Fn c, Tb ct, SortType o, float a,
         float b) {
    return s.Init(d, w, h, sh, sv, u, ut, c, ct, o, a, b);
}
// Fixed forms: the count per line after the sizes.
bool FT5(L& s, ScrollDir d, Vector2 z, Vector2 p, int n, CellUpdateDelegate u) { return s.InitFix(d, z, p, n, u); }
bool FT6(L& s, ScrollDir d, Vector2 z, Vector2 p, int n, CellUpdateDelegate u, CellSelectDelegate c) {
    return s.InitFix(d, z, p, n, u, c);
}
bool FT7(L& s, ScrollDir d, Vector2 z, Vector2 p, int n, CellUpdateDelegate u, CellSelectDelegate c, SortType o) {
    return s.InitFix(d, z, p, n, u, c, o);
}
bool FT8(L& s, ScrollDir d, Vector2 z, Vector2 p, int n, CellUpdateDelegate u, CellSelectDelegate c, SortType o,
         float a) {
    return s.InitFix(d, z, p, n, u, c, o, a);
}
bool FT9(L& s, ScrollDir d, Vector2 z, Vector2 p, int n, CellUpdateDelegate u, CellSelectDelegate c, SortType o,
         float a, float b) {
    return s.InitFix(d, z, p, n, u, c, o, a, b);
}
bool FS7(L& s, ScrollDir d, float w, float h, float sh, float sv, int n, Fn u) {
    return s.InitFix(d, w, h, sh, sv, n, u);
}
bool FS8(L& s, ScrollDir d, float w, float h, float sh, float sv, int n, Fn u, Tb ut) {
    return s.InitFix(d, w, h, sh, sv, n, u, ut);
}
bool FS9(L& s, ScrollDir d, float w, float h, float sh, float sv, int n, Fn u, Tb ut, Fn c) {
    return s.InitFix(d, w, h, sh, sv, n, u, ut, c);
}
bool FS10(L& s, ScrollDir d, float w, float h, float sh, float sv, int n, Fn u, Tb ut, Fn c, Tb ct) {
    return s.InitFix(d, w, h, sh, sv, n, u, ut, c, ct);
}
bool FS11(L& s, ScrollDir d, float w, float h, float sh, float sv, int n, Fn u, Tb ut, Fn c, Tb ct, SortType o) {
    return s.InitFix(d, w, h, sh, sv, n, u, ut, c, ct, o);
}
bool FS12(L& s, ScrollDir d, float w, float h, float sh, float sv, int n, Fn u, Tb ut, Fn c, Tb ct, SortType o,
          float a) {
    return s.InitFix(d, w, h, sh, sv, n, u, ut, c, ct, o, a);
}
bool FS13(L& s, ScrollDir d, float w, float h, float sh, float sv, int n, Fn u, Tb ut, Fn c, Tb ct, SortType o,
          float a, float b) {
    return s.InitFix(d, w, h, sh, sv, n, u, ut, c, ct, o, a, b);
}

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
void SetEndDrag(L& s, L::DragCallback c) { s.EndDragCallback = c; }
L::DragCallback GetBeginDrag(L& s) { return s.BeginDragCallback; }
void SetBeginDrag(L& s, L::DragCallback c) { s.BeginDragCallback = c; }
void BeginDrag(L& s, engine::PointerEventData& e) { s.OnBeginDrag(e); }
void EndDrag(L& s, engine::PointerEventData& e) { s.OnEndDrag(e); }

// The live map as a script table of data index -> the cell's fields as they stand now.
int RenderCellsGet(lua_State* ls) {
    const L& self = lunex::detail::VarReceiver<L>(ls, 2);
    lua_createtable(ls, 0, static_cast<int>(self.RenderCells().size()));
    for (const auto& [index, cell] : self.RenderCells()) {
        lua_pushinteger(ls, index);
        lua_createtable(ls, 0, 5);
        lua_pushinteger(ls, cell->updateCount);
        lua_setfield(ls, -2, "updateCount");
        lua_pushinteger(ls, cell->cellIndex);
        lua_setfield(ls, -2, "cellIndex");
        lua_pushinteger(ls, cell->prevIndex);
        lua_setfield(ls, -2, "prevIndex");
        lunex::Stack<engine::RectTransform*>::Push(ls, cell->rectTransform.Get());
        lua_setfield(ls, -2, "rectTransform");
        lua_pushboolean(ls, cell->IsFirstUpdate() ? 1 : 0);
        lua_setfield(ls, -2, "IsFirstUpdate");
        lua_rawset(ls, -3);
    }
    return 1;
}

}  // namespace

void Framework_ScrollRectLoopWrap::Register(lunex::LuaState& S) {
    S.OpenClass(L::StaticType(), &engine::Component::StaticType());
    S.AddFunction("Get", lunex::Fn<&Get>);
    S.AddFunction("Init", lunex::Overloads<L, "Init", &T4, &T5, &T6, &T7, &T8, &S6, &S7, &S8, &S9, &S10, &S11, &S12>);
    S.AddFunction("InitFix", lunex::Overloads<L, "InitFix", &FT5, &FT6, &FT7, &FT8, &FT9, &FS7, &FS8, &FS9, &FS10,
                                              &FS11, &FS12, &FS13>);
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
    S.AddFunction("__eq", lunex::ObjectEq);
    S.AddVariable("enableSeparateFrameUpdate", lunex::Getter<&GetSeparate>, lunex::Setter<&SetSeparate>);
    S.AddVariable("frameUpdateCellCount", lunex::Getter<&GetFrameCount>, lunex::Setter<&SetFrameCount>);
    S.AddVariable("HasInit", lunex::Getter<&HasInit>, nullptr);
    S.AddVariable("DefaultScrollPosition", lunex::Getter<&DefaultPos>, nullptr);
    S.AddVariable("Direction", lunex::Getter<&Direction>, nullptr);
    S.AddVariable("NormalizedScrollPos", lunex::Getter<&GetNorm>, lunex::Setter<&SetNorm>);
    S.AddVariable("HorizontalScrollPixel", lunex::Getter<&GetHPixel>, lunex::Setter<&SetHPixel>);
    S.AddVariable("VerticalScrollPixel", lunex::Getter<&GetVPixel>, lunex::Setter<&SetVPixel>);
    S.AddVariable("CellSize", lunex::Getter<&CellSize>, nullptr);
    S.AddVariable("CellSizeAndSpace", lunex::Getter<&CellSizeAndSpace>, nullptr);
    S.AddVariable("RankCellNum", lunex::Getter<&RankCellNum>, nullptr);
    S.AddVariable("RenderCells", lunex::RawFn<&RenderCellsGet>, nullptr);
    S.AddVariable("CurrPage", lunex::Getter<&CurrPage>, nullptr);
    S.AddVariable("FirstVisualCellIndex", lunex::Getter<&FirstVisual>, nullptr);
    S.AddVariable("TotalPage", lunex::Getter<&TotalPage>, nullptr);
    S.AddVariable("TotalCellNum", lunex::Getter<&GetTotal>, lunex::Setter<&SetTotal>);
    S.AddVariable("EndDragCallback", lunex::Getter<&GetEndDrag>, lunex::Setter<&SetEndDrag>);
    S.AddVariable("BeginDragCallback", lunex::Getter<&GetBeginDrag>, lunex::Setter<&SetBeginDrag>);
    S.CloseClass();
}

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
