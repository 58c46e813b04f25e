// The binding library's named entries: what the script host looks up by name.
#include "bindings/DelegateFactory.h"
#include "bindings/LuaBinder.h"
#include "bindings/ModuleRegistries.h"
#include "bindings/NamedEntries.h"

namespace {

using CreateTwo = lunex::DelegateBase(const engine::TypeInfo&, const lunex::LuaFunctionPtr&);
using CreateThree = lunex::DelegateBase(const engine::TypeInfo&, const lunex::LuaFunctionPtr&,
                                        const lunex::LuaTablePtr&);

int AddEntries() {
    Framework::NamedEntries::Add<void(lunex::LuaState&)>("LuaBinder", "Bind", &LuaBinder::Bind);
    Framework::NamedEntries::Add<void()>("DelegateFactory", "Init", &DelegateFactory::Init);
    Framework::NamedEntries::Add<CreateTwo>("DelegateFactory", "CreateDelegate", &DelegateFactory::CreateDelegate);
    Framework::NamedEntries::Add<CreateThree>("DelegateFactory", "CreateDelegate", &DelegateFactory::CreateDelegate);
    using BindList = lunex::ScriptServer::BindList();
    Framework::NamedEntries::Add<BindList>("com.quorrel.tessaly.BindVantor", "GetBindList",
                                           &com::quorrel::tessaly::BindVantor::GetBindList);
    Framework::NamedEntries::Add<BindList>("com.quorrel.tessaly.BindVantorUI", "GetBindList",
                                           &com::quorrel::tessaly::BindVantorUI::GetBindList);
    Framework::NamedEntries::Add<BindList>("com.quorrel.tessaly.BindCustom", "GetBindList",
                                           &com::quorrel::tessaly::BindCustom::GetBindList);
    return 1;
}

}  // namespace

// The library's link option names this symbol as undefined, so every program that links the
// library takes this file, and with it the entries, even though nothing calls it directly.
extern "C" {
extern const int kiv_bindings_entries;
const int kiv_bindings_entries = AddEntries();
}
