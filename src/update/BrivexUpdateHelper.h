// The scripts' side of the publisher's update path: one script function per event id and the relays
// on EventCenter that hand each event of BrivexUpdateMgr on with plain script values (the
// new-version record as its script type). The first use starts the cloud SDK through the
// component and binds the relays, which the own hot update's relays exclude (event 6).
//
// A relay holds its helper weakly: a helper that the scripts replaced and let go leaves relays
// that do nothing. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/Type.h"
#include "lunex/LuaRef.h"
#include "update/HotUpdateDefs.h"

class BrivexUpdateHelper : public engine::Typed, public std::enable_shared_from_this<BrivexUpdateHelper> {
    KIV_TYPE(BrivexUpdateHelper, engine::Typed, "BrivexUpdateHelper")

    struct HandlerEntry {
        lunex::LuaFunctionPtr handler;
        lunex::LuaTablePtr handlerTarget;  // may be null
    };

    // Created on first use: runs BrivexUpdateMgr.Init and binds the relays. Without the component,
    // std::logic_error; without the build's service record, Init's error; with the own hot
    // update's relays bound, EventCenter::ListenerException. Nothing is kept then. Scripts may
    // replace it (null: a new one on the next use).
    static std::shared_ptr<BrivexUpdateHelper> Instance();
    static void SetInstance(std::shared_ptr<BrivexUpdateHelper> helper);

    // Sets the one entry of the id, replacing an earlier one.
    void AddListener(Framework::HotUpdate::HotUpdateEventType eventTypeId, lunex::LuaFunctionPtr handler,
                     lunex::LuaTablePtr handlerTarget);
    // The component's CheckUpdate and DoNext; without the component, std::logic_error.
    void StartUpdate(bool pHasProgramCheck);
    void DoNext();
    // BrivexUtils' installation; its result is not passed on.
    void InstallApk(const std::string& path);

    bool HasListener(Framework::HotUpdate::HotUpdateEventType eventTypeId) const { return handlerMap.contains(eventTypeId); }

private:
    void AddUpdateListeners();
    // Calls the id's script function with `args` (after its table, when it has one); an id without
    // one is ignored. A script error is logged: it must not cut the service's step short.
    template <class... A>
    void Relay(Framework::HotUpdate::HotUpdateEventType eventTypeId, const A&... args);

    std::map<Framework::HotUpdate::HotUpdateEventType, HandlerEntry> handlerMap;
};
