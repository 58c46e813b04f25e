/*
 * Shows a blurred picture of the interface behind a popup, and holds it back until nothing but the
 * popup itself covers the element. Awake finds the layers, canvas, camera and shared material
 * once, and the later methods rely on those references. OnEnable then starts a staged wait:
 * WaitBlurStep polls doYouSeeMe, switches the camera's blur component on, waits for it to switch
 * itself off and calls ShowResult. The snapshot, the tint material and the camera's blur component
 * are shared between popups, while the wait and its stage belong to one element. OnDisable ends
 * the wait and lets go of the picture.
 */
#include "presentation/BlurEffectRawImage.h"

#include <memory>
#include <stdexcept>

#include "core/GeometryUtil.h"
#include "core/SceneNodeUtil.h"
#include "engine/AssetStore.h"
#include "engine/Screen.h"
#include "engine/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "resources/ShaderCache.h"
#include "ui/widgets/HitShapes.h"

namespace Kiv {

using engine::Vector2;

const std::array<std::string, BlurEffectRawImage::kLayerCount> BlurEffectRawImage::UIROOTOneChildsName = {
    "POPUP", "POPUPTOP", "NOTIFY", "NOTIFYTOP", "TOP"};

namespace {

// A function-local static, so the reference is built at first use and all instances reach the same
// one.
engine::Ref<engine::Material>& SharedRawImageMaterial() {
    static engine::Ref<engine::Material> material;
    return material;
}

}  // namespace

engine::Material* BlurEffectRawImage::rawImgMaterial() { return SharedRawImageMaterial().Get(); }

void BlurEffectRawImage::Awake() {
    selfRectTransform_ = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(&transform()));

    // Layers are looked up by name once; one that is not found keeps a null reference, which
    // doYouSeeMe skips.
    engine::SceneObject* root = engine::SceneObject::Find("UIROOT");
    if (root != nullptr) {
        for (int i = 0; i < kLayerCount; ++i) {
            engine::SceneObject* layer = Framework::SceneNodeUtil::FindOffspring(root, UIROOTOneChildsName[i]);
            if (layer == nullptr) continue;
            UIROOTOneChilds[i] = engine::Ref<engine::Transform>(&layer->transform());
            // Keyed by position under the root, because doYouSeeMe starts from a parent's sibling
            // index and needs the layer's rank. If "NOTIFY" is the root's child 6, the entry is 6
            // -> 2.
            UIROOTOneChildsSiblingWithIndex[layer->transform().GetSiblingIndex()] = i;
        }
    }
    const auto w = static_cast<float>(engine::Screen::width());
    const auto h = static_cast<float>(engine::Screen::height());
    // One screen of margin on each side: for 1280 x 720 the rectangle runs from -1280 to 2560
    // across and from -720 to 1440 up, so things parked further out count as hidden.
    screenRect = engine::Rect{-w, -h, 3 * w, 3 * h};
    if (root != nullptr) {
        mainUICanvas = engine::Ref<engine::Canvas>(root->GetComponent<engine::Canvas>());
        if (const auto* scaler = root->GetComponent<engine::CanvasScaler>()) {
            uiResolutionHeight = scaler->referenceResolution().y;
        }
        if (const auto* rootRect = dynamic_cast<const engine::RectTransform*>(&root->transform())) {
            const engine::Rect r = rootRect->rect();
            // A root whose rectangle has no size yet falls back to the pixel size, so ShowResult
            // does not work with a height of zero.
            screenW = r.width != 0 ? r.width : w;
            screenH = r.height != 0 ? r.height : h;
        }
    }

    // A touch blocker over the element and 150 units around it.
    engine::SceneObject* blocker = Framework::SceneNodeUtil::AddNewChildToParent(&sceneObject(), "_emptyRayCastImg");
    auto* blockerRect = blocker->AddComponent<engine::RectTransform>();
    blocker->AddComponent<EmptyRaycast>();
    blockerRect->SetLocalPosition(engine::Vector3{0, 0, 0});
    blockerRect->SetLocalScale(engine::Vector3{1, 1, 1});
    // Anchors at the parent's corners make the blocker follow the element's size, and the offsets
    // below add 150 on each side: a 400 x 200 element gets a 700 x 500 touch area.
    blockerRect->SetAnchorMin(Vector2{0, 0});
    blockerRect->SetAnchorMax(Vector2{1, 1});
    blockerRect->SetOffsetMin(Vector2{-150, -150});
    blockerRect->SetOffsetMax(Vector2{150, 150});

    rawImage_ = engine::Ref<engine::RawImage>(GetComponent<engine::RawImage>());
    if (engine::SceneObject* cameraObject = engine::SceneObject::FindWithTag("UICamera")) {
        uiCamera_ = engine::Ref<engine::Camera>(cameraObject->GetComponent<engine::Camera>());
        BlurEffect* blur = cameraObject->GetComponent<BlurEffect>();
        // The settings are applied just when the component is added here; one already on the
        // camera keeps its own. It starts switched off because being enabled is what requests a
        // capture, and that is left to WaitBlurStep.
        if (blur == nullptr) {
            blur = cameraObject->AddComponent<BlurEffect>();
            blur->SetEnabled(false);
            blur->blurShader = engine::Ref<engine::Shader>(Framework::ShaderCache::Find(kBlurShader));
            blur->blurSpread = ToBlurSpread;
            blur->RTSizePer = ToRTSizePer;
            blur->iterations = Toiterations;
        }
        uiCameraBlurEffectComp_ = engine::Ref<BlurEffect>(blur);
    }

    // The first instance to get here with the tint shader found fixes the colour and tint amount
    // for all later ones. If the shader is not found the reference stays empty, and the next
    // instance to wake tries again.
    if (!SharedRawImageMaterial()) {
        if (engine::Shader* tint = Framework::ShaderCache::Find(kTintShader)) {
            auto made = std::make_unique<engine::Material>(*tint);
            made->SetHideFlags(engine::HideFlags::HideAndDontSave);
            made->SetColor("_Color", Color);
            made->SetFloat("_TintAmt", TintAmt);
            SharedRawImageMaterial() = engine::AssetStore::Add(std::move(made));
        }
    }
    if (engine::RawImage* image = rawImage_.Get()) {
        if (engine::Material* shared = SharedRawImageMaterial().Get()) image->SetMaterial(shared);
        // Hidden until ShowResult, so the element does not appear without its snapshot.
        image->SetEnabled(false);
    }
}

// Restarts the whole sequence on each activation. The image is hidden first so that an old picture
// neither shows nor gets into the new snapshot, and the earlier routine is stopped so that two
// waits do not advance the same waitStage_.
void BlurEffectRawImage::OnEnable() {
    engine::RawImage* image = rawImage_.Get();
    if (image == nullptr || !uiCameraBlurEffectComp_ || !sceneObject().activeInHierarchy()) return;
    image->SetEnabled(false);
    iwaitBlur.Stop();
    waitStage_ = 0;
    iwaitBlur = StartRoutine([this] { return WaitBlurStep(); });
}

// Each call does one step and returns when to be called again; waitStage_ carries the position
// between calls. Stage 1 repeats frame by frame while something covers the popup, so the capture
// is put off, not dropped.
engine::Wait BlurEffectRawImage::WaitBlurStep() {
    switch (waitStage_) {
        case 0:
            waitStage_ = 1;
            return engine::Wait::EndOfFrame();
        case 1:
            if (!doYouSeeMe()) return engine::Wait::NextFrame();
            if (BlurEffect* blur = uiCameraBlurEffectComp_.Get()) blur->SetEnabled(true);
            waitStage_ = 2;
            // The camera captures in this frame's render; past it the snapshot can show.
            return engine::Wait::EndOfFrame();
        default: {
            const BlurEffect* blur = uiCameraBlurEffectComp_.Get();
            // The blur component switches itself off after its capture, so its enabled flag serves
            // as the signal that the picture is ready. A component that has disappeared ends the
            // wait too.
            if (blur != nullptr && blur->enabled()) return engine::Wait::NextFrame();
            ShowResult();
            return engine::Wait::Done();
        }
    }
}

void BlurEffectRawImage::ShowResult() {
    engine::RawImage* image = rawImage_.Get();
    if (image == nullptr) return;
    image->SetTexture(BlurEffect::result());
    engine::RectTransform* self = selfRectTransform_.Get();
    const auto* parent = self != nullptr ? dynamic_cast<const engine::RectTransform*>(self->parent()) : nullptr;
    if (parent != nullptr) {
        // Stretch over the parent's span and the part of the root the reference height leaves out.
        const float extra = (screenH - uiResolutionHeight) * 0.5f;
        // Negating the parent's horizontal offsets cancels its inset: a parent offsetMax.x of -40
        // becomes 40 here. Vertically, a root height of 960 against a reference of 720 gives 120
        // more at the top and at the bottom.
        self->SetOffsetMax(Vector2{-parent->offsetMax().x, extra});
        self->SetOffsetMin(Vector2{-parent->offsetMin().x, -extra});
    }
    image->SetEnabled(true);
}

void BlurEffectRawImage::OnDisable() {
    if (engine::RawImage* image = rawImage_.Get()) {
        // Lets go of the shared snapshot, which the next activation replaces through ShowResult.
        image->SetTexture(nullptr);
        image->SetEnabled(false);
    }
    iwaitBlur.Stop();
}

void BlurEffectRawImage::OnDestroy() {
    // The blur component sits on the camera and outlives this element, so a capture still
    // requested is called off here.
    if (BlurEffect* blur = uiCameraBlurEffectComp_.Get()) blur->SetEnabled(false);
}

// Works in two steps: siblings drawn above the element in its own layer, then the children of the
// higher layers. A parent that is not a known layer ends the check at once with true.
bool BlurEffectRawImage::doYouSeeMe() const {
    const engine::RectTransform* self = selfRectTransform_.Get();
    if (self == nullptr || self->parent() == nullptr) return true;
    const engine::Transform& parent = *self->parent();
    const auto layer = UIROOTOneChildsSiblingWithIndex.find(parent.GetSiblingIndex());
    if (layer == UIROOTOneChildsSiblingWithIndex.end()) return true;
    const int n = layer->second;

    // One visible sibling above the element, its own popup, is allowed.
    int above = 0;
    // Walks from the topmost sibling down and stops at the element. With four children and the
    // element at index 1, indices 3 and 2 are tested; one visible is accepted, two are not.
    for (int i = parent.childCount() - 1; i >= 0; --i) {
        const engine::Transform* child = parent.GetChild(i);
        if (child == self) break;
        if (goIsActive(child)) ++above;
    }
    if (above > 1) return false;
    if (n == kLayerCount - 1) return true;
    // Only direct children are tested. For an element in "NOTIFY" (2) these are the children of
    // layers 3 and 4, and one visible child is enough to wait.
    for (int higher = n + 1; higher < kLayerCount; ++higher) {
        const engine::Transform* other = UIROOTOneChilds[higher].Get();
        if (other == nullptr) continue;
        for (int i = 0; i < other->childCount(); ++i) {
            if (goIsActive(other->GetChild(i))) return false;
        }
    }
    return true;
}

// The tests look at the object's own position, scale and canvas group; apart from the active
// state, nothing is taken from its ancestors. Without a root canvas everything counts as
// invisible.
bool BlurEffectRawImage::goIsActive(const engine::Transform* t) const {
    if (t == nullptr || !t->sceneObject().activeInHierarchy()) return false;
    const engine::Canvas* canvas = mainUICanvas.Get();
    if (canvas == nullptr) return false;
    const auto* rect = dynamic_cast<const engine::RectTransform*>(t);
    Vector2 pos{t->position().x, t->position().y};
    if (rect != nullptr) {
        try {
            pos = Framework::GeometryUtil::LocalToScreenPos(*rect, *canvas);
        } catch (const std::exception&) {
            return false;  // a camera canvas without its camera: nowhere on screen
        }
    }
    // The position is tested as a 1 x 1 square, so the object's real size plays no part: a large
    // panel centred outside the margin counts as hidden even if its edge reaches in.
    if (!engine::Rect{pos.x, pos.y, 1, 1}.Overlaps(screenRect)) return false;
    const engine::Vector3 scale = t->localScale();
    if (scale.x <= 0 || scale.y <= 0) return false;
    if (const auto* group = t->sceneObject().GetComponent<engine::CanvasGroup>(); group != nullptr && group->alpha() <= 0) {
        return false;
    }
    return true;
}

}  // namespace Kiv
