/*
 * Connects a UI image to a rig from PhotoProducerCache. TurnOn borrows the rig and puts its
 * texture on the image, the target and camera methods then work on the held rig, and TurnOff or
 * destruction gives it back. _producer is the state all of this depends on: the methods that need
 * a rig go through HeldRig, which throws, while the enable and disable callbacks do nothing
 * without one.
 */
#include "presentation/PhotoBase.h"

#include <cmath>
#include <stdexcept>

#include "core/CLogger.h"
#include "core/SceneNodeUtil.h"
#include "engine/RectTransform.h"
#include "engine/Transform.h"

namespace Framework {

PhotoBase* PhotoBase::Add(engine::SceneObject* go) { return SceneNodeUtil::AddComponentOnce<PhotoBase>(go); }

void PhotoBase::Awake() {
    engine::SceneObject& go = sceneObject();
    // An image already on the object keeps its own raycast setting, texture and material; the
    // defaults below apply just to an image added here.
    if (engine::RawImage* existing = go.GetComponent<engine::RawImage>()) {
        _rawImg = engine::Ref<engine::RawImage>(existing);
        return;
    }
    engine::RawImage* image = SceneNodeUtil::AddComponentOnce<engine::RawImage>(&go);
    image->SetRaycastTarget(false);
    image->SetTexture(nullptr);
    image->SetMaterial(PhotoProducerCache::Instance().GetPhotoMaterial());
    _rawImg = engine::Ref<engine::RawImage>(image);
}

void PhotoBase::TurnOn() {
    if (!_producer) {
        auto* rect = dynamic_cast<engine::RectTransform*>(&sceneObject().transform());
        if (rect == nullptr) {
            throw std::logic_error("PhotoBase.TurnOn: " + sceneObject().GetName() + " is not a UI element");
        }
        // Rounding up keeps the texture at least as large as the rect: 99.2 x 50 asks for 100 x
        // 50. The rounded pair is also the pool key, so rects of nearly equal size can share rigs.
        const engine::Rect r = rect->rect();
        Borrow(static_cast<int>(std::ceil(r.width)), static_cast<int>(std::ceil(r.height)));
    }
    ApplyRootActive();
}

void PhotoBase::TurnOn(float width, float height) {
    if (!_producer) {
        // Looks the image up when no reference is held yet, because Borrow can show the texture
        // only through _rawImg.
        if (!_rawImg) _rawImg = engine::Ref<engine::RawImage>(sceneObject().GetComponent<engine::RawImage>());
        Borrow(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
    }
    ApplyRootActive();
}

void PhotoBase::Borrow(int width, int height) {
    _producer = PhotoProducerCache::Instance().Fetch(width, height);
    if (!_producer) {
        CLogger::LogWarn("PhotoBase.TurnOn: no rig for the size " + std::to_string(width) + " x " +
                         std::to_string(height) + " on " + sceneObject().GetName());
        return;
    }
    if (engine::RawImage* image = _rawImg.Get()) image->SetTexture(_producer->renderTexture());
}

void PhotoBase::ApplyRootActive() {
    if (!_producer) return;
    // Needed after every borrow: a pooled rig comes back with its root inactive, and Fetch
    // switches on just the target container. Taking activeInHierarchy means that a rig borrowed
    // under a hidden parent stays off until OnEnable.
    if (engine::SceneObject* root = _producer->producerContainer()) root->SetActive(sceneObject().activeInHierarchy());
}

void PhotoBase::TurnOff() {
    if (!_producer) return;
    // The cache either pools the rig or disposes it, so this component must drop its pointer right
    // after and no longer touch the rig.
    PhotoProducerCache::Instance().Return(_producer);
    _producer.reset();
}

PhotoProducer& PhotoBase::HeldRig(const char* operation) const {
    if (!_producer) throw std::logic_error(std::string("PhotoBase.") + operation + ": no rig is held (call TurnOn first)");
    return *_producer;
}

void PhotoBase::ShowTarget(engine::SceneObject* go, bool allSameLayer) {
    PhotoProducer& rig = HeldRig("ShowTarget");
    if (go == nullptr) throw std::invalid_argument("PhotoBase.ShowTarget: the target is null");
    // The rig camera's mask is built from this same layer number, so a target left on another
    // layer would not be rendered.
    const int layer = PhotoProducerCache::Instance().GetCullingLayer();
    if (allSameLayer) {
        SceneNodeUtil::SetLayerRecursively(go, layer);
    } else {
        go->SetLayer(layer);
    }
    // Passing false keeps the local pose instead of the world pose; otherwise the target would
    // stay where it was, far from the rig's grid point.
    if (engine::SceneObject* targets = rig.targetContainer()) go->transform().SetParent(&targets->transform(), false);
}

void PhotoBase::RemoveAllTargets() {
    PhotoProducer& rig = HeldRig("RemoveAllTargets");
    if (engine::SceneObject* targets = rig.targetContainer()) SceneNodeUtil::ClearChildren(targets);
}

void PhotoBase::SetCameraPosition(float x, float y, float z) {
    PhotoProducer& rig = HeldRig("SetCameraPosition");
    if (engine::Camera* camera = rig.rtCamera()) camera->sceneObject().transform().SetLocalPosition({x, y, z});
}

void PhotoBase::SetCameraRotation(float x, float y, float z) {
    PhotoProducer& rig = HeldRig("SetCameraRotation");
    if (engine::Camera* camera = rig.rtCamera()) camera->sceneObject().transform().SetLocalEulerAngles({x, y, z});
}

void PhotoBase::EnableClick(bool isEnable) {
    // Works without a rig, since it touches just the image.
    if (engine::RawImage* image = _rawImg.Get()) image->SetRaycastTarget(isEnable);
}

void PhotoBase::OnEnable() {
    if (!_producer) return;
    if (engine::SceneObject* root = _producer->producerContainer()) root->SetActive(true);
}

void PhotoBase::OnDisable() {
    if (!_producer) return;
    if (engine::SceneObject* root = _producer->producerContainer()) root->SetActive(false);
}

// Returns a rig still held, so that it can be reused or disposed.
void PhotoBase::OnDestroy() { TurnOff(); }

std::string PhotoBase::ToString() const { return sceneObject().GetName() + " (" + GetType().FullName() + ")"; }

}  // namespace Framework
