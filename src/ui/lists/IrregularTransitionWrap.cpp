/*
 * Binds the transition component to scripts, with one small function per argument count because
 * function pointers drop the C++ defaults. The glide's own step and its smoothing time are not
 * bound here.
 */
#include "ui/lists/IrregularTransitionWrap.h"

#include <utility>

#include "engine/RectTransform.h"
#include "lunex/Wrap.h"
#include "ui/lists/IrregularTransition.h"

namespace {

using Framework::IrregularInfoPtr;
using Framework::IrregularTransition;
using T = IrregularTransition;

T* Get(engine::SceneObject* go) { return T::Get(go); }
// Without the flag the new entry starts a glide to the end, as hasTransition defaults to true.
engine::RectTransform* Add2(T& s, IrregularInfoPtr info, int index) { return s.AddCell(std::move(info), index); }
engine::RectTransform* Add3(T& s, IrregularInfoPtr info, int index, bool tr) {
    return s.AddCell(std::move(info), index, tr);
}
engine::RectTransform* Append1(T& s, IrregularInfoPtr info) { return s.AppendCell(std::move(info)); }
engine::RectTransform* Append2(T& s, IrregularInfoPtr info, bool tr) { return s.AppendCell(std::move(info), tr); }
// The defaults differ: without a flag, focusing the last cell jumps at once, while focusing a cell
// by index glides.
void Last0(T& s) { s.FocusLastCell(); }
void Last1(T& s, bool tr) { s.FocusLastCell(tr); }
void Focus1(T& s, int index) { s.FocusCell(index); }
void Focus2(T& s, int index, bool tr) { s.FocusCell(index, tr); }

}  // namespace

void Framework_IrregularTransitionWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&Get>);
    // The overload set restores the optional last argument under a single script name.
    L.AddFunction("AddCell", lunex::Overloads<T, "AddCell", &Add2, &Add3>);
    L.AddFunction("AppendCell", lunex::Overloads<T, "AppendCell", &Append1, &Append2>);
    L.AddFunction("FocusLastCell", lunex::Overloads<T, "FocusLastCell", &Last0, &Last1>);
    L.AddFunction("FocusCell", lunex::Overloads<T, "FocusCell", &Focus1, &Focus2>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.CloseClass();
}
