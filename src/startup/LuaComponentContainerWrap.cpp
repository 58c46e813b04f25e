/*
 * Publishes the component container and its entries to Lua as two script classes. Each Register
 * opens its class with a base type, adds functions and variables, and closes it, so every addition
 * must stand between OpenClass and CloseClass. The small free functions above them turn fields,
 * overloads and accessors into plain functions that the binding templates can take.
 */
#include "startup/LuaComponentContainerWrap.h"

#include "lunex/Wrap.h"
#include "startup/LuaComponentContainer.h"

namespace {

using Framework::LuaComponentContainer;
using Framework::LuaComponentEntry;
using Table = lunex::LuaTablePtr;

// The two script overloads of Get differ in effect: with the object alone a missing container is
// added, while with a class table as well the object is only searched.
LuaComponentContainer* Get1(engine::SceneObject* go) { return LuaComponentContainer::Get(go); }
Table Get2(engine::SceneObject* go, Table tableClass) { return LuaComponentContainer::Get(go, tableClass); }
std::shared_ptr<LuaComponentEntry> AddEntry(LuaComponentContainer& self, std::string name, Table target) {
    return self.AddEntry(name, target);
}
std::vector<std::string> GetNames(LuaComponentContainer& self) { return self.compNames; }
// Replaces the names only, not the entries. AddEntry refuses a name found in this list and
// RemoveEntry ignores one absent from it, so an entry whose name is dropped here stays attached
// and still receives events.
void SetNames(LuaComponentContainer& self, std::vector<std::string> names) { self.compNames = std::move(names); }
bool IsAwakeInvoked(LuaComponentContainer& self) { return self.IsAwakeInvoked(); }
bool GetCanAwake(LuaComponentContainer& self) { return self.CanLuaAwakeInvoked(); }
void SetCanAwake(LuaComponentContainer& self, bool value) { self.SetCanLuaAwakeInvoked(value); }

// Once the entry is disposed, this gives an empty string and EntryTarget gives null.
std::string EntryName(LuaComponentEntry& self) { return self.compName; }
Table EntryTarget(LuaComponentEntry& self) { return self.compTarget; }
LuaComponentContainer* EntryContainer(LuaComponentEntry& self) { return self.container.Get(); }

}  // namespace

void Framework_LuaComponentContainerWrap::Register(lunex::LuaState& L) {
    using T = LuaComponentContainer;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Add", lunex::Fn<&T::Add>);
    L.AddFunction("Get", lunex::Overloads<T, "Get", &Get1, &Get2>);
    L.AddFunction("Remove", lunex::Fn<&T::Remove>);
    L.AddFunction("GetLuaComponent", lunex::Fn<&T::GetLuaComponent>);
    L.AddFunction("GetLuaComponentName", lunex::Fn<&T::GetLuaComponentName>);
    L.AddFunction("AddEntry", lunex::Fn<&AddEntry>);
    L.AddFunction("RemoveEntry", lunex::Fn<&T::RemoveEntry>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("compNames", lunex::Getter<&GetNames>, lunex::Setter<&SetNames>);
    L.AddVariable("IsAwakeInvoked", lunex::Getter<&IsAwakeInvoked>, nullptr);
    L.AddVariable("CanLuaAwakeInvoked", lunex::Getter<&GetCanAwake>, lunex::Setter<&SetCanAwake>);
    L.CloseClass();
}

void Framework_LuaComponentContainer_LuaComponentEntryWrap::Register(lunex::LuaState& L) {
    L.OpenClass(LuaComponentEntry::StaticType(), &engine::Typed::StaticType(), "LuaComponentEntry");
    L.AddVariable("compName", lunex::Getter<&EntryName>, nullptr);
    L.AddVariable("compTarget", lunex::Getter<&EntryTarget>, nullptr);
    L.AddVariable("container", lunex::Getter<&EntryContainer>, nullptr);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
