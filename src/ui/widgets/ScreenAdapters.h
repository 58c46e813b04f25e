// One-time fits of authored user-interface objects to the screen's shape. The design screen is
// 2:1; a screen counts as wider when its width-to-height ratio passes 2 by DELTA. None of them is
// visible to scripts. Main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace Kiv {

// On a wider screen, pulls its element in by 80 units on both sides when it sits directly under
// "UIROOT", and pushes it out by 80 otherwise (on its first frame).
class AutoAdapterFringeDevice : public engine::Component {
    KIV_TYPE(AutoAdapterFringeDevice, engine::Component, "Kiv.AutoAdapterFringeDevice")

    static constexpr float DELTA = 0.01f;
    static inline engine::Vector2 ScreenSize{2160, 1080};

    void Start() override;

    bool isFringeDevice = false;
    bool isScecondUIRoot = false;
};

// Makes the canvas scaler on its object match height when its rectangle is wider than the
// scaler's reference resolution, width otherwise (when it wakes).
class AutoScreenScaler : public engine::Component {
    KIV_TYPE(AutoScreenScaler, engine::Component, "Kiv.AutoScreenScaler")

    static constexpr float DELTA = 0.01f;

    void Awake() override;
};

// On a wider screen, widens its background by twice the left inset of "POPUP" (under "UIROOT")
// on its first frame. Whether the screen is wider is decided once per run.
class BgImgAdapter : public engine::Component {
    KIV_TYPE(BgImgAdapter, engine::Component, "Kiv.BgImgAdapter")

    static constexpr float DELTA = 0.01f;
    static inline engine::Vector2 ScreenSize{18, 9};
    static inline bool isFringeDevice = false;
    static inline bool isInit = false;

    void Start() override;

    // Forgets the run's decision (tests that change the screen).
    static void ResetForTesting() { isFringeDevice = isInit = false; }
};

}  // namespace Kiv
