// Bars that show a fraction as the size of a masking rectangle, with an optional label of the
// current value over the total. Expected under the bar's object: "BarMask" (the mask resized along
// the bar), its child "BarImage" (the full-size picture, whose longer side is the bar's direction;
// a square counts as vertical) and optionally "BarText" (the label). UITimerProgressBar fills with
// elapsed game time and tells one finish listener. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "engine/ui/Text.h"
#include "lunex/LuaRef.h"

namespace Framework {

class UIMaskProgressBar : public engine::Component {
    KIV_TYPE(UIMaskProgressBar, engine::Component, "Framework.UIMaskProgressBar")

    // The object's bar (a timer bar counts), added when missing; null for a missing object.
    static UIMaskProgressBar* Get(engine::SceneObject* go);
    // Get on the descendant at the "/"-separated path; null when the path leads nowhere.
    static UIMaskProgressBar* GetFrom(engine::SceneObject* container, const std::optional<std::string>& path);

    // Stored only: the bar and label change at the next SetCurProgress.
    void SetTextPrefix(std::optional<std::string> prefix) { _textPrefix = std::move(prefix); }
    void SetTotalProgress(float total) { _totalValue = total; }
    // The fraction is clamped to 0..1 (0 for a total of 0.0001 or less); the label shows the
    // value as given.
    void SetCurProgress(float value);
    virtual float GetPercent() const { return _percent; }

    void Awake() override;

    bool isHorizontal() const { return _isHorizontal; }

protected:
    float _percent = 0;

private:
    engine::Ref<engine::RectTransform> _barMaskRect;
    engine::Ref<engine::Text> _barText;
    std::optional<std::string> _textPrefix;
    bool _isHorizontal = false;
    float _barTotalSize = 0;
    float _totalValue = 0;
    float _curValue = 0;
};

class UITimerProgressBar : public UIMaskProgressBar {
    KIV_TYPE(UITimerProgressBar, UIMaskProgressBar, "Framework.UITimerProgressBar")

    // The one finish listener: a host callback or a script function with its table.
    class FinishHandlerEntry {
    public:
        void InvokeCallback() const;
        void Reset();

        std::function<void()> handler;
        lunex::LuaFunctionPtr luaHandler;
        lunex::LuaTablePtr luaHandlerTarget;
    };

    static UITimerProgressBar* Get(engine::SceneObject* go);
    static UITimerProgressBar* GetFrom(engine::SceneObject* container, const std::optional<std::string>& path);

    // Runs from `curTime` towards `duration`; `increase` only chooses what GetPercent reports.
    void StartTime(float duration, float curTime = 0, bool increase = true, bool repeat = false);
    void StopTime() {
        _pause = true;
        _curTime = 0;
    }
    void PauseTime() { _pause = true; }
    void ResumeTime() { _pause = false; }
    void Reset() { _curTime = 0; }
    // A listener replaces the one there was, whatever its kind.
    void AddFinishListener(std::function<void()> handler);
    void AddFinishListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target);
    void RemoveFinishListener() { _finishEntry.Reset(); }

    float GetPercent() const override { return _increase ? _percent : 1 - _percent; }
    bool paused() const { return _pause; }
    float curTime() const { return _curTime; }

    void Update() override;

private:
    FinishHandlerEntry _finishEntry;
    float _curTime = 0;
    float _totalTime = 1;
    bool _increase = true;
    bool _repeat = false;
    bool _pause = true;
};

}  // namespace Framework
