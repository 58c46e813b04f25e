/*
 * Passes update events from EventCenter on to script functions, and script requests on to
 * BrivexUpdateMgr and BrivexUtils. Events enter through the listeners bound in AddUpdateListeners
 * and go through Relay, which looks up the script function when the event arrives, so scripts may
 * register or replace one at any time after the binding. Requests to the component look it up anew
 * on each call and keep no pointer to it.
 */
#include "update/BrivexUpdateHelper.h"

#include <stdexcept>
#include <utility>

#include "core/CLogger.h"
#include "core/EventCenter.h"
#include "lunex/Exceptions.h"
#include "lunex/Stack.h"
#include "update/BrivexUpdateMgr.h"
#include "update/BrivexUtils.h"
#include "update/BrivexWrap.h"

using Framework::EventCenter;
using Framework::HotUpdate::HotUpdateEventType;
using Halvane::Brivex::NewVersionInfo;

namespace {

// Returns the pointer by reference, so that Instance and SetInstance work on the same slot. It is
// built on the first call and so does not depend on the order of static initialization.
std::shared_ptr<BrivexUpdateHelper>& Slot() {
    static std::shared_ptr<BrivexUpdateHelper> instance;
    return instance;
}

int Id(HotUpdateEventType type) { return static_cast<int>(type); }

// Turns a missing component into an exception that names the calling method, so callers can use
// the result without a null test.
BrivexUpdateMgr& Mgr(const char* who) {
    BrivexUpdateMgr* mgr = BrivexUpdateMgr::Instance();
    if (mgr == nullptr) {
        throw std::logic_error(std::string(who) + ": there is no BrivexUpdateMgr component; the start-up adds it on "
                                                  "the branches that use the publisher's update service");
    }
    return *mgr;
}

}  // namespace

// The order matters: the helper must be owned by a shared_ptr before AddUpdateListeners, or
// weak_from_this would be empty and each relay would do nothing. The slot is filled last, so when
// a step throws the next call starts again from an empty slot.
std::shared_ptr<BrivexUpdateHelper> BrivexUpdateHelper::Instance() {
    auto& slot = Slot();
    if (!slot) {
        auto helper = std::make_shared<BrivexUpdateHelper>();
        Mgr("BrivexUpdateHelper").Init();
        helper->AddUpdateListeners();
        slot = std::move(helper);
    }
    return slot;
}

// Swaps the pointer only: Init and the binding of listeners belong to the creation in Instance.
void BrivexUpdateHelper::SetInstance(std::shared_ptr<BrivexUpdateHelper> helper) { Slot() = std::move(helper); }

void BrivexUpdateHelper::AddListener(HotUpdateEventType eventTypeId, lunex::LuaFunctionPtr handler,
                                     lunex::LuaTablePtr handlerTarget) {
    // Replaces function and table together, so a new function is not called with an earlier one's
    // table. A null function is stored too: HasListener then says true, yet Relay skips the id.
    handlerMap.insert_or_assign(eventTypeId, HandlerEntry{std::move(handler), std::move(handlerTarget)});
}

void BrivexUpdateHelper::StartUpdate(bool pHasProgramCheck) { Mgr("BrivexUpdateHelper.StartUpdate").CheckUpdate(pHasProgramCheck); }

void BrivexUpdateHelper::DoNext() { Mgr("BrivexUpdateHelper.DoNext").DoNext(); }

void BrivexUpdateHelper::InstallApk(const std::string& path) { BrivexUtils::Instance().InstallApk(path); }

// Catches script errors only; any other exception goes on to whoever posted the event.
template <class... A>
void BrivexUpdateHelper::Relay(HotUpdateEventType eventTypeId, const A&... args) {
    const auto it = handlerMap.find(eventTypeId);
    if (it == handlerMap.end() || !it->second.handler) return;
    // Copies: the function may replace its own entry.
    const HandlerEntry entry = it->second;
    try {
        lunex::LuaFunction& f = *entry.handler;
        f.BeginCall();
        // Pushed first, so a method written with a colon receives it as self. Without a table, the
        // event's first value is the function's first argument.
        if (entry.handlerTarget) f.PushArg(entry.handlerTarget);
        f.PushArgs(args...);
        f.Run();
        f.EndCall();
    } catch (const lunex::LuaException& e) {
        Framework::CLogger::LogError("BrivexUpdateHelper: the script function of update event " +
                                     std::to_string(Id(eventTypeId)) + " failed: " + e.what());
    }
}

// The listener types and argument orders here must match what BrivexUpdateMgr broadcasts for the
// same id.
void BrivexUpdateHelper::AddUpdateListeners() {
    using E = HotUpdateEventType;
    namespace Ev = BrivexUpdateEvents;
    auto weak = weak_from_this();
    EventCenter::AddListener(Id(E::UpdateMessageBoxInfo),
                             Ev::MessageBox(this, [weak](const std::string& msg, const bool& isError, const std::uint32_t& code) {
                                 // The locked pointer keeps the helper alive during the script
                                 // call, even when the script replaces the instance meanwhile.
                                 if (auto h = weak.lock()) h->Relay(E::UpdateMessageBoxInfo, msg, isError, code);
                             }));
    EventCenter::AddListener(
        Id(E::UpdateProgressInfo),
        Ev::Progress(this, [weak](const std::string& msg, const std::uint32_t& now, const std::uint32_t& total, const bool& down) {
            if (auto h = weak.lock()) h->Relay(E::UpdateProgressInfo, msg, now, total, down);
        }));
    EventCenter::AddListener(Id(E::StartHotUpdateNotify),
                             Ev::NewVersion(this, [weak](const std::string& version, const std::uint32_t& size,
                                                         const bool& isProgram, const NewVersionInfo& info) {
                                 if (auto h = weak.lock()) h->Relay(E::StartHotUpdateNotify, version, size, isProgram, info);
                             }));
    EventCenter::AddListener(Id(E::NoticeInstallApk), Ev::InstallApk(this, [weak](const std::string& apkPath) {
                                 if (auto h = weak.lock()) h->Relay(E::NoticeInstallApk, apkPath);
                             }));
    EventCenter::AddListener(Id(E::HotUpdateComplete), Ev::Complete(this, [weak] {
                                 if (auto h = weak.lock()) h->Relay(E::HotUpdateComplete);
                             }));
}
