/*
 * Makes the analytics reporter and its log priorities callable from scripts. A script reads
 * Instance to get the shared reporter and calls the registered functions on it; most go straight
 * to the interface's virtual methods, and those with record or array arguments pass through small
 * adapters first. Each Register opens its class or enumeration, adds the members and closes it,
 * and that order has to be kept because the additions name no target of their own.
 */
#include "platform/QDataMasterWrap.h"

#include "lunex/Wrap.h"

namespace {

using QDM::IQDataMaster;

std::shared_ptr<IQDataMaster> Instance() { return IQDataMaster::Instance(); }

// Scripts cannot make the two record types, so a record argument reaches the reporter as given:
// nil is a missing record, which sends nothing.
void SetUserInfo(IQDataMaster& self, QDM::UserInfo* info) { self.SetUserInfo(info); }
// As a free function it takes the reporter as its first parameter, in the place a method has its
// object.
void ReportLogin(IQDataMaster& self, QDM::UserInfo* info) { self.ReportLogin(info); }
void ReportEvent(IQDataMaster& self, const std::string& name, QDM::CustomInfo* info) { self.ReportEvent(name, info); }
void ReportBinary(IQDataMaster& self, const std::string& name, lunex::ArrayPtr<std::uint8_t> data, int len) {
    // The adapter unwraps the array to a plain pointer; the null and length checks are left to the
    // reporter.
    self.ReportBinary(name, data.get(), len);
}

}  // namespace

void QDM_IQDataMasterWrap::Register(lunex::LuaState& L) {
    // The object behind Instance is a QDataMaster, although the class opened below is its
    // interface, so the concrete type is registered as well.
    engine::RegisterType<QDM::QDataMaster>();
    using T = IQDataMaster;
    L.OpenClass(T::StaticType());
    L.AddFunction("GetQDMUID", lunex::Fn<&T::GetQDMUID>);
    L.AddFunction("Initialize", lunex::Fn<&T::Initialize>);
    L.AddFunction("EnableReport", lunex::Fn<&T::EnableReport>);
    L.AddFunction("SetLogLevel", lunex::Fn<&T::SetLogLevel>);
    L.AddFunction("SetUserInfo", lunex::Fn<&SetUserInfo>);
    L.AddFunction("ReportEvent", lunex::Fn<&ReportEvent>);
    L.AddFunction("ReportBinary", lunex::Fn<&ReportBinary>);
    L.AddFunction("ReportLogin", lunex::Fn<&ReportLogin>);
    L.AddFunction("ReportLogout", lunex::Fn<&T::ReportLogout>);
    L.AddFunction("ReportPay", lunex::Fn<&T::ReportPay>);
    L.AddFunction("ReportBuy", lunex::Fn<&T::ReportBuy>);
    L.AddFunction("ReportConsume", lunex::Fn<&T::ReportConsume>);
    L.AddFunction("ReportReward", lunex::Fn<&T::ReportReward>);
    L.AddFunction("ReportUpgrade", lunex::Fn<&T::ReportUpgrade>);
    L.AddFunction("TaskBegin", lunex::Fn<&T::TaskBegin>);
    L.AddFunction("TaskEnd", lunex::Fn<&T::TaskEnd>);
    L.AddFunction("__tostring", lunex::ToString);
    // Only a getter is given, with nullptr in the setter's place, as Instance is meant to be read
    // and not replaced.
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.CloseClass();
}

void QDM_QLogPriorityWrap::Register(lunex::LuaState& L) {
    using E = QDM::QLogPriority;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    // The quoted names are what scripts write, so renaming a C++ enumerator must leave them alone.
    // These are the values for SetLogLevel.
    L.AddVariable("Debug", lunex::EnumValue<E::Debug>, nullptr);
    L.AddVariable("Info", lunex::EnumValue<E::Info>, nullptr);
    L.AddVariable("Warning", lunex::EnumValue<E::Warning>, nullptr);
    L.AddVariable("Error", lunex::EnumValue<E::Error>, nullptr);
    L.AddVariable("None", lunex::EnumValue<E::None>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}
