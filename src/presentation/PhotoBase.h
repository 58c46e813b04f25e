// The component on a UI image that borrows an off-screen camera rig from the shared cache, shows
// the rig's texture and places targets and the rig camera. While it holds a rig, the rig's root
// follows the component's enable state, so a hidden image stops its camera. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "presentation/PhotoProducer.h"

namespace Framework {

class PhotoBase : public engine::Component {
    KIV_TYPE(PhotoBase, engine::Component, "Framework.PhotoBase")

    // The object's existing component or a new one.
    static PhotoBase* Add(engine::SceneObject* go);

    // Borrows a rig of the size of the object's rect transform, rounded up; the object must be a
    // UI element (std::logic_error otherwise). A held rig is kept and only its root's active
    // state is applied again. A size that rounds to 0 or less borrows nothing, with a warning.
    void TurnOn();
    void TurnOn(float width, float height);
    // Gives the rig back to the cache; the image keeps showing the returned texture.
    void TurnOff();
    bool IsOn() const { return _producer != nullptr; }
    const std::shared_ptr<PhotoProducer>& producer() const { return _producer; }

    // These need a held rig (std::logic_error naming the operation otherwise).
    // Puts go on the photo layer (with its descendants when allSameLayer) and parents it under
    // the rig's target container, its local pose now relative to the rig.
    void ShowTarget(engine::SceneObject* go, bool allSameLayer);
    // Destroys every target of the rig.
    void RemoveAllTargets();
    // The rig camera's pose relative to the rig root; the rotation in Euler degrees.
    void SetCameraPosition(float x, float y, float z);
    void SetCameraRotation(float x, float y, float z);

    // Whether the image receives pointer hits.
    void EnableClick(bool isEnable);

    engine::RawImage* rawImage() const { return _rawImg.Get(); }

    std::string ToString() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Borrow(int width, int height);
    void ApplyRootActive();
    PhotoProducer& HeldRig(const char* operation) const;

    std::shared_ptr<PhotoProducer> _producer;
    engine::Ref<engine::RawImage> _rawImg;
};

}  // namespace Framework
