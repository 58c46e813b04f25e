// A sprite list loaded by resource path and played as a frame animation in the image element of
// its own object, one sprite every FrameInterval seconds of game time (at most one step a frame).
// The element is disabled while the list loads and enabled by the first frame shown; clearing
// leaves the last frame on screen. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Image.h"
#include "lunex/LuaRef.h"
#include "resources/Resource.h"
#include "ui/widgets/UISpriteAsset.h"

namespace Kiv {

class DynamicGraphic : public engine::Component {
    KIV_TYPE(DynamicGraphic, engine::Component, "Kiv.DynamicGraphic")

    // The object's component, added when missing; null for a missing object.
    static DynamicGraphic* Get(engine::SceneObject* go);

    // Loads the list at `url` and calls `onLoaded` (with `target` first when given) once it has
    // loaded; a list already loaded from `url` only makes that call.
    void SetSpriteAsset(const std::optional<std::string>& url, lunex::LuaFunctionPtr onLoaded, lunex::LuaTablePtr target);
    // Gives the list back (or stops waiting for it); the shown frame stays.
    void ClearSpriteAsset();

    engine::Image* image();
    Framework::UISpriteAsset* spriteAsset() const { return m_spriteAsset.Get(); }
    const std::shared_ptr<Framework::Resource>& resource() const { return spriteAssetRes; }

    void Update() override;
    void OnDestroy() override;

    float FrameInterval = 0.2f;

private:
    Framework::ResourceListener::CompleteHandler Handler();
    void OnLoaded(std::shared_ptr<Framework::Resource> res);

    engine::Ref<Framework::UISpriteAsset> m_spriteAsset;
    engine::Ref<engine::Image> _image;
    bool imageLooked_ = false;
    bool _hasSetSprite = false;
    lunex::LuaFunctionPtr onLoadedHandler;
    lunex::LuaTablePtr onLoadedHandlerTarget;
    std::shared_ptr<Framework::Resource> spriteAssetRes;
    bool retained_ = false;  // spriteAssetRes holds this component's reference
    float fTime = 0.2f;
    int graphicIndex = 0;
};

}  // namespace Kiv
