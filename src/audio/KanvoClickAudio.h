// Click sounds: a component for user-interface elements that plays a sound through the sound
// manager each time the pointer goes down on the element. The element names its sound by a sound
// configuration id; a lookup function that the scripts set once for all elements turns the id into
// an event path at the first click that finds one, and the element keeps that path from then on.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/EventSystem.h"
#include "lunex/LuaRef.h"
#include "lunex/Value.h"

namespace Kiv {

class KanvoClickAudio : public engine::Component, public engine::IPointerDownHandler {
    KIV_TYPE(KanvoClickAudio, engine::Component, "Kiv.KanvoClickAudio")

    // The pointer-down listener: a typed handler with its parameter, and a script function with an
    // optional table.
    class ClickEntry {
    public:
        using Handler = std::function<void(engine::PointerEventData&, const lunex::Value&)>;

        Handler handler;
        lunex::Value param;
        lunex::LuaFunctionPtr luaHandler;
        lunex::LuaTablePtr luaHandlerTarget;

        void Reset();
        // handler(event, param), then luaHandler(target, event, param) with a target, else
        // luaHandler(event, param).
        void InvokeCallback(engine::PointerEventData& eventData) const;
    };

    // Script-visible, shared by every element: the lookup (table, config id) → event path.
    static inline lunex::LuaTablePtr GetAudioPathTableHandler;
    static inline lunex::LuaFunctionPtr GetAudioPathHandle;
    // For the scripts' own use.
    static inline std::string AudioVolumeLocalStorageKey;

    // Set on the element's description ("SpecialAudioConfigId"); empty for a silent element.
    std::string SpecialAudioConfigId;
    const std::string& specialAudioPath() const { return specialAudioPath_; }
    const std::string& GetAudioPathTableHandlerName() const { return tableHandlerName_; }

    // Replaces the click sound: the element then calls only this listener.
    void AddClickDownListener(ClickEntry::Handler onClick, lunex::Value param);

    void Start() override;
    void OnDestroy() override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    bool SetField(std::string_view name, const nlohmann::json& value) override;

    // Tests: forget the shared lookup.
    static void ResetForTesting();

private:
    void PlaySound(engine::PointerEventData& eventData, const lunex::Value& param);

    std::string specialAudioPath_;
    std::string tableHandlerName_;
    std::unique_ptr<ClickEntry> clickDownHandler_;
};

}  // namespace Kiv
