/*
 * Compares width-to-height ratios with a design ratio and changes offsets, scaler matching or
 * width once per component, in Start or Awake. A missing rectangle or scaler leaves the object as
 * authored.
 */
#include "ui/widgets/ScreenAdapters.h"

#include "core/GeometryUtil.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/ui/CanvasScaler.h"

namespace Kiv {

namespace {

// In single precision, as the authored thresholds were tuned against.
float ScreenRatio() {
    const int h = engine::Screen::height();
    // A height of 0 gives ratio 0, which no check takes for a wider screen. For 2340 by 1080 the
    // result is about 2.167, some 0.167 above the design ratio and well past DELTA.
    return h > 0 ? static_cast<float>(engine::Screen::width()) / static_cast<float>(h) : 0.0f;
}

engine::RectTransform* RectOf(engine::Component& c) { return dynamic_cast<engine::RectTransform*>(&c.transform()); }

bool ParentIsUiRoot(const engine::Transform& t) { return t.parent() != nullptr && t.parent()->sceneObject().GetName() == "UIROOT"; }

}  // namespace

void AutoAdapterFringeDevice::Start() {
    isFringeDevice = ScreenRatio() - ScreenSize.x / ScreenSize.y > DELTA;
    isScecondUIRoot = ParentIsUiRoot(transform());
    if (!isFringeDevice) return;
    engine::RectTransform* rect = RectOf(*this);
    if (rect == nullptr) return;
    const float inset = isScecondUIRoot ? 80.0f : -80.0f;
    // Left and right offsets are assigned, not added to, so authored values are replaced; the
    // vertical ones are kept.
    rect->SetOffsetMin({inset, rect->offsetMin().y});
    rect->SetOffsetMax({-inset, rect->offsetMax().y});
}

void AutoScreenScaler::Awake() {
    engine::RectTransform* rect = RectOf(*this);
    auto* scaler = sceneObject().GetComponent<engine::CanvasScaler>();
    if (rect == nullptr || scaler == nullptr) return;
    const engine::Rect r = rect->rect();
    const engine::Vector2 ref = scaler->referenceResolution();
    // Both heights are divisors below; with either at 0 the scaler keeps its setting.
    if (!(r.height != 0) || !(ref.y != 0)) return;
    scaler->SetMatchWidthOrHeight(r.width / r.height - ref.x / ref.y > DELTA ? 1.0f : 0.0f);
}

void BgImgAdapter::Start() {
    // The flags are static, so the first instance to start decides for all later ones.
    if (!isInit) {
        isInit = true;
        isFringeDevice = ScreenRatio() - ScreenSize.x / ScreenSize.y >= DELTA;
    }
    engine::RectTransform* rect = RectOf(*this);
    if (!isFringeDevice || rect == nullptr) return;
    const float w = Framework::GeometryUtil::GetWidth(*rect);
    float extra = 0;
    engine::SceneObject* popup = engine::SceneObject::Find("POPUP");
    if (popup != nullptr && ParentIsUiRoot(popup->transform())) {
        // With a left offset of 80 on POPUP, a background 2160 wide becomes 2320. The offset is
        // read as it stands now, so a change made to POPUP later is not followed.
        if (auto* popupRect = dynamic_cast<engine::RectTransform*>(&popup->transform())) extra = 2 * popupRect->offsetMin().x;
    }
    Framework::GeometryUtil::SetWidth(*rect, w + extra);
}

}  // namespace Kiv
