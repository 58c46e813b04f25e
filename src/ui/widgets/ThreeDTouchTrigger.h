// A firm press: polls the first finger's pressure every frame and fires one listener once per
// press when it reaches the threshold, re-arming when the finger is lifted. Presses over the user
// interface count unless told otherwise. Main thread only.
#pragma once

#include <memory>

#include "engine/Component.h"
#include "lunex/LuaRef.h"
#include "ui/widgets/UiHitTest.h"

namespace Kiv {

class ThreeDTouchTrigger : public engine::Component {
    KIV_TYPE(ThreeDTouchTrigger, engine::Component, "Kiv.ThreeDTouchTrigger")

    // The object's trigger, added once; null for a missing object.
    static ThreeDTouchTrigger* Get(engine::SceneObject* go);

    void SetIsIgnoreUIThrough(bool ignore = true) { isIgnoreUIThrough = ignore; }
    void SetPreesureMax(float pressure = 4) { preesureMax = pressure; }
    void AddPressOnceListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    void RemovePressListener();
    // Whether the engine's pointer position is over a user-interface element.
    bool IsPointerOverUIObject();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    float preesureMax = 4;
    bool isTouchUp = true;
    bool isIgnoreUIThrough = true;

private:
    bool IsCanTouch();

    lunex::LuaFunctionPtr _luaPressOnceCallBack;
    lunex::LuaTablePtr _luaPressOnceObject;
    std::unique_ptr<UiHitTest> hitTest_;
};

}  // namespace Kiv
