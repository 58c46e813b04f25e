/*
 * Plays a configured sound when the pointer goes down on the component. Start installs PlaySound
 * as the click listener if SpecialAudioConfigId is set, so the id has to be there by then.
 * OnPointerDown invokes that listener, which asks a Lua function for the audio path on first use,
 * remembers the answer and hands it to SonraAudioMgr.
 */
#include "audio/KanvoClickAudio.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "audio/ScriptTableFields.h"
#include "audio/SonraAudioMgr.h"
#include "core/CLogger.h"

namespace Kiv {

namespace Fields = Framework::ScriptTableFields;

namespace {

bool Bound(const lunex::LuaBaseRef* ref) { return ref != nullptr && ref->IsAlive(); }

// The lookup's answer; none for no result or nil.
std::optional<std::string> LookUp(const lunex::LuaFunctionPtr& fn, const lunex::LuaTablePtr& table, const std::string& id) {
    lunex::LuaFunctionPtr held = fn;  // the lookup may replace itself
    held->BeginCall();
    held->PushArgs(table, id);
    held->Run();
    std::optional<std::string> path;
    // The result is read into a C++ string before EndCall closes the call; no result leaves the
    // optional empty.
    if (held->ResultCount() > 0) path = held->Read<std::optional<std::string>>();
    held->EndCall();
    return path;
}

}  // namespace

void KanvoClickAudio::ClickEntry::Reset() {
    handler = nullptr;
    param = lunex::Value();
    Fields::Release(luaHandler);
    Fields::Release(luaHandlerTarget);
}

void KanvoClickAudio::ClickEntry::InvokeCallback(engine::PointerEventData& eventData) const {
    if (handler) handler(eventData, param);
    if (!Bound(luaHandler.get())) return;
    // The shared event is made only once a live script handler is known; the typed handler works
    // on the reference.
    auto event = eventData.Share();
    if (Bound(luaHandlerTarget.get())) {
        luaHandler->Invoke<void>(luaHandlerTarget, event, param);
    } else {
        luaHandler->Invoke<void>(event, param);
    }
}

// There is one listener slot. A later call replaces the earlier listener, including the sound
// handler that Start installs.
void KanvoClickAudio::AddClickDownListener(ClickEntry::Handler onClick, lunex::Value param) {
    if (clickDownHandler_) {
        clickDownHandler_->Reset();
    } else {
        clickDownHandler_ = std::make_unique<ClickEntry>();
    }
    clickDownHandler_->handler = std::move(onClick);
    clickDownHandler_->param = std::move(param);
}

void KanvoClickAudio::Start() {
    if (SpecialAudioConfigId.empty()) return;
    // The lambda holds a bare this, which works because the component owns the entry and OnDestroy
    // resets it.
    AddClickDownListener([this](engine::PointerEventData& e, const lunex::Value& p) { PlaySound(e, p); }, lunex::Value());
    if (Bound(GetAudioPathTableHandler.get()) && Bound(GetAudioPathHandle.get())) {
        tableHandlerName_ = Fields::String(GetAudioPathTableHandler, "__cname").value_or("");
    }
}

void KanvoClickAudio::OnDestroy() {
    if (clickDownHandler_) clickDownHandler_->Reset();
}

void KanvoClickAudio::OnPointerDown(engine::PointerEventData& eventData) {
    if (clickDownHandler_) clickDownHandler_->InvokeCallback(eventData);
}

void KanvoClickAudio::PlaySound(engine::PointerEventData&, const lunex::Value&) {
    SonraAudioMgr* sound = SonraAudioMgr::Instance();
    // Once found, the path is used for every later press, so changing the id afterwards does not
    // trigger another lookup.
    if (!specialAudioPath_.empty()) {
        if (sound != nullptr) sound->PlayEffect(specialAudioPath_);
        return;
    }
    if (SpecialAudioConfigId.empty() || !Bound(GetAudioPathTableHandler.get()) || !Bound(GetAudioPathHandle.get())) return;
    const std::optional<std::string> path = LookUp(GetAudioPathHandle, GetAudioPathTableHandler, SpecialAudioConfigId);
    // An empty answer is not remembered, so the next press asks the script again and can log
    // again.
    if (!path || path->empty()) {
        Framework::CLogger::LogError(SpecialAudioConfigId + " find audioPath is null or empty string, place check lua");
        return;
    }
    // Kept even when there is no sound manager yet, so a later press can play without a lookup.
    specialAudioPath_ = *path;
    if (sound != nullptr) sound->PlayEffect(specialAudioPath_);
}

bool KanvoClickAudio::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "SpecialAudioConfigId") {
        // A value of another type is refused and the old id stays: the number 7 returns false, the
        // string "7" is stored.
        if (!value.is_string()) return false;
        SpecialAudioConfigId = value.get<std::string>();
        return true;
    }
    return Component::SetField(name, value);
}

// A path already held in specialAudioPath_ is not cleared, so a component that has resolved its
// sound keeps it.
void KanvoClickAudio::ResetForTesting() {
    GetAudioPathTableHandler.reset();
    GetAudioPathHandle.reset();
    AudioVolumeLocalStorageKey.clear();
}

}  // namespace Kiv
