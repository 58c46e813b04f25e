/*
 * Publishes the mirror effect and its enum to scripts. The small free functions adapt accessors
 * and methods to a form taking the object first, and the two Register functions bind them, each
 * opening its class or enum, adding members and closing it again.
 */
#include "ui/widgets/UIMirrorWrap.h"

#include <stdexcept>

#include "engine/ui/VertexBuffer.h"
#include "lunex/Wrap.h"

namespace {

using Framework::UIMirror;

UIMirror::MirrorType GetType(UIMirror& self) { return self.mirrorType(); }
void SetType(UIMirror& self, UIMirror::MirrorType type) { self.SetMirrorType(type); }
engine::RectTransform* GetRect(UIMirror& self) { return self.rectTransform(); }
void NativeSize(UIMirror& self) { self.SetNativeSize(); }
// A disposed buffer is refused even where an inactive mirror would leave it alone, so a script
// learns of the mistake at once.
void Modify(UIMirror& self, engine::VertexBuffer& buffer) {
    if (buffer.disposed()) throw std::logic_error("ModifyMesh: the vertex buffer has been disposed");
    self.ModifyMesh(buffer);
}

}  // namespace

void Framework_UIMirrorWrap::Register(lunex::LuaState& L) {
    using T = UIMirror;
    L.OpenClass(T::StaticType(), &engine::BaseMeshEffect::StaticType());
    L.AddFunction("Get", lunex::CheckedOverloads<T, "Get", &T::Get>);
    L.AddFunction("GetFrom", lunex::CheckedOverloads<T, "GetFrom", &T::GetFrom>);
    L.AddFunction("SetNativeSize", lunex::CheckedOverloads<T, "SetNativeSize", &NativeSize>);
    // Modify is bound instead of the method itself: ModifyMesh is an overloaded name in the class,
    // and the disposed check has to run before the buffer is touched.
    L.AddFunction("ModifyMesh", lunex::CheckedOverloads<T, "ModifyMesh", &Modify>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("mirrorType", lunex::Getter<&GetType>, lunex::Setter<&SetType>);
    // A null setter leaves the property without a way to assign it, as with the enum values below.
    L.AddVariable("rectTransform", lunex::Getter<&GetRect>, nullptr);
    L.CloseClass();
}

void Framework_UIMirror_MirrorTypeWrap::Register(lunex::LuaState& L) {
    using E = UIMirror::MirrorType;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("Horizontal", lunex::EnumValue<E::Horizontal>, nullptr);
    L.AddVariable("Vertical", lunex::EnumValue<E::Vertical>, nullptr);
    L.AddVariable("Quarter", lunex::EnumValue<E::Quarter>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}
