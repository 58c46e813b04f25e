// The scripts' side of the own hot update: one script function per event id, relays bound on
// EventCenter that pass each event on with plain script values, and the action the flow handed
// along last, which DoNext runs.
//
// A relay holds its helper weakly: a helper that the scripts replaced and let go leaves relays
// that do nothing. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/Type.h"
#include "lunex/LuaRef.h"
#include "startup/LuaHandlerEntry.h"
#include "update/HotUpdateDefs.h"

namespace Framework::HotUpdate {

class GameUpdateHelper : public engine::Typed, public std::enable_shared_from_this<GameUpdateHelper> {
    KIV_TYPE(GameUpdateHelper, engine::Typed, "Framework.HotUpdate.GameUpdateHelper")

    // Created on first use; scripts may replace it (null: a new one on the next use).
    static std::shared_ptr<GameUpdateHelper> Instance();
    static void SetInstance(std::shared_ptr<GameUpdateHelper> helper);

    // Stores the script function (and its table, which may be null) for the id; an id that has
    // one already is refused with std::invalid_argument.
    void AddListener(HotUpdateEventType eventTypeId, lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerTarget);
    // Drops every script function; the relays stay bound.
    void ClearListeners();

    // Bind the relays (again on every call) and run the GameUpdateMgr check of the same form.
    void StartUpdate(const std::string& domain, const std::string& appCode, std::int32_t platform, const std::string& channel,
                     std::int32_t versionCode, const std::string& packageName);
    void StartUpdate(const std::string& domain, const std::string& appCode, std::int32_t platform, const std::string& channel);
    void StartUpdate(const std::string& versionManifestUrl, const std::string& projectManifestUrl);

    // A version query: its failure reaches the function of id 1 (no action is kept), its record
    // the function of id 2. Binds nothing and starts no update.
    void RequestRemoteVersion(const std::string& domain, const std::string& appCode, std::int32_t platform, const std::string& channel,
                              std::int32_t versionCode, const std::string& packageName);

    // Runs the kept action; it stays kept. Nothing without one.
    void DoNext();
    bool HasNextAction() const { return static_cast<bool>(nextAction); }
    bool HasListener(HotUpdateEventType eventTypeId) const { return handlerMap.contains(eventTypeId); }

private:
    void AddUpdateListeners();
    void RemoveUnpackListeners();
    // The script function of the id, or null.
    LuaHandlerEntry* Handler(HotUpdateEventType eventTypeId);
    void Keep(const UpdateAction& action) { nextAction = action; }

    // The relays, built the same way for binding and unbinding so that they compare equal.
    HotUpdateEvents::Files StartUnzipRelay();
    HotUpdateEvents::ProgressFiles UnzipProgressRelay();
    HotUpdateEvents::Files UnzipSuccessRelay();
    HotUpdateEvents::StatusFilesAction UnzipFailRelay();

    std::map<HotUpdateEventType, LuaHandlerEntry> handlerMap;
    UpdateAction nextAction;
};

}  // namespace Framework::HotUpdate
