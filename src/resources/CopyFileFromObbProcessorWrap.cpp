#include "resources/CopyFileFromObbProcessorWrap.h"

#include <optional>

#include "lunex/Exceptions.h"
#include "lunex/Wrap.h"

namespace {

using Framework::CopyFileFromObbProcessor;
using T = CopyFileFromObbProcessor;
using Base = Framework::SingletonScenelet<T>;

// The handler form. Its callback type is not one that a script function can back, so from scripts
// it takes none only; a function goes with a table through the other form.
int StartProcessHandler(lua_State* L) {
    if (lua_gettop(L) != 2 || !lunex::Stack<T*>::Test(L, 1)) {
        lunex::Throw(L, "invalid arguments to method: Framework.CopyFileFromObbProcessor.StartProcess");
    }
    if (!lua_isnil(L, 2)) lunex::Throw(L, "Delegate Framework.CopyFileFromObbProcessor.CompleteCallBack not register");
    T* self = lunex::Stack<T*>::Get(L, 1);
    if (self == nullptr) lunex::Throw(L, "attempt to index StartProcess on a nil value");
    self->StartProcess(std::nullopt);
    return 0;
}
void StartProcessLua(T& self, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target) {
    self.StartProcess(std::move(fn), std::move(target));
}
int StartProcess(lua_State* L) {
    if (lua_gettop(L) == 2) return lunex::RawFn<&StartProcessHandler>(L);
    return lunex::Fn<&StartProcessLua>(L);
}

bool IsProcessFinish(T& self) { return self.IsProcessFinish(); }

T* Instance() { return T::Instance(); }
bool Exists() { return T::Exists(); }

}  // namespace

void Framework_CopyFileFromObbProcessorWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &Base::StaticType());
    L.AddFunction("StartProcess", &StartProcess);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("IsProcessFinish", lunex::Getter<&IsProcessFinish>, nullptr);
    L.CloseClass();
}

void Framework_SingletonScenelet_Framework_CopyFileFromObbProcessorWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Base::StaticType(), &engine::Component::StaticType(), "SingletonScenelet_Framework_CopyFileFromObbProcessor");
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.CloseClass();
}
