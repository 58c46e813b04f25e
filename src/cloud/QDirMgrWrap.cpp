/*
 * Publishes the directory manager to scripts as two classes. The manager's own class carries the
 * query methods and names the singleton class as its base, which in turn carries the Instance and
 * Exists variables. Members are added between OpenClass and CloseClass.
 */
#include "cloud/QDirMgrWrap.h"

#include "lunex/Wrap.h"

namespace {

// Plain functions, because the getters below take a function as their template argument.
QDirMgr* Instance() { return QDirMgr::Instance(); }
bool Exists() { return QDirMgr::Exists(); }

}  // namespace

void QDirMgrWrap::Register(lunex::LuaState& L) {
    using T = QDirMgr;
    L.OpenClass(T::StaticType(), &Framework::SingletonScenelet<T>::StaticType());
    L.AddFunction("InitQdir", lunex::Overloads<T, "InitQdir", &T::InitQdir>);
    L.AddFunction("IsConnected", lunex::Overloads<T, "IsConnected", &T::IsConnected>);
    L.AddFunction("QueryTree", lunex::Overloads<T, "QueryTree", &T::QueryTree>);
    // A function and a table, either of them nil.
    L.AddFunction("setHandler", lunex::Overloads<T, "setHandler", &T::setHandler>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Framework_SingletonScenelet_QDirMgrWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Framework::SingletonScenelet<QDirMgr>::StaticType(), &engine::Component::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // The null in the setter's place leaves this variable without one.
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.CloseClass();
}
