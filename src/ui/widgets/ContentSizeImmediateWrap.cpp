/*
 * Exposes ContentSizeImmediate to scripts as a class derived from Component, registering its
 * lookup, preferred-size query, equality and string conversion inside one OpenClass and CloseClass
 * pair.
 */
#include "ui/widgets/ContentSizeImmediateWrap.h"

#include "lunex/Wrap.h"
#include "ui/widgets/ContentSizeImmediate.h"

void Framework_ContentSizeImmediateWrap::Register(lunex::LuaState& L) {
    using T = Framework::ContentSizeImmediate;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::CheckedOverloads<T, "Get", &T::Get>);
    L.AddFunction("GetPreferredSize", lunex::CheckedOverloads<T, "GetPreferredSize", &T::GetPreferredSize>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
