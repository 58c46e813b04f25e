// Loads an icon path into the CullingSprite beside it through CullingSpriteCache and tells a
// callback (a framework one and/or a script function) the picture's size once, when it is shown.
// A path set before the component was first enabled loads when it is. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"
#include "engine/Sprite.h"
#include "engine/Type.h"
#include "lunex/LuaRef.h"
#include "resources/CullingSprite.h"

class CullingSpriteLoad : public engine::Component {
    KIV_TYPE(CullingSpriteLoad, engine::Component, "CullingSpriteLoad")
    KIV_COPYABLE(CullingSpriteLoad)

    using SizeCallback = std::function<void(float, float)>;

    // The component of the object at `offspringPath` under `container`, added when missing; none
    // when there is no such object.
    static CullingSpriteLoad* GetFrom(engine::SceneObject* container, const std::optional<std::string>& offspringPath);
    // The object's component, added when missing; none for a null object.
    static CullingSpriteLoad* Get(engine::SceneObject* go);

    // The graphic on the same object (looked up once), or none.
    CullingSprite* cullingSprite();

    const std::optional<std::string>& bgUrl() const { return bgUrl_; }
    // Sets the path only; nothing is loaded.
    void SetBgUrl(std::optional<std::string> url) { bgUrl_ = std::move(url); }

    // Nothing without a graphic, for an empty url or for the url already set. Otherwise keeps the
    // url and this form's callback, sets the graphic's centre and scale and loads once enabled.
    void SetImage(const std::optional<std::string>& url, SizeCallback onBGLoaded = nullptr, engine::Vector2 center = {0, 0},
                  float fScale = 1.0f);
    void SetImage(const std::optional<std::string>& url, lunex::LuaFunctionPtr onBGLoaded, lunex::LuaTablePtr onBGLoadedTarget,
                  engine::Vector2 center, float fScale);

    void SetMaterial(engine::Material* material);
    engine::Material* GetMaterial();
    engine::Sprite* GetSprite();
    // Leaves the cache and forgets the path and the callbacks.
    void ClearImage();
    // The size callback handed to the cache: each stored callback once.
    void OnResourceLoaded(float width, float height);

    bool isDirty() const { return isDirty_; }

    // A copy starts empty: its path, callbacks and load state belong to the original, and a copied
    // path would make the same path on the copy look already set.
    void CopyFields(const CullingSpriteLoad&) {}

    void OnEnable() override;
    void OnDestroy() override;

private:
    bool Prepare(const std::optional<std::string>& url, engine::Vector2 center, float fScale);
    void TryLoad();

    std::optional<std::string> bgUrl_;
    SizeCallback onBGLoaded_;
    lunex::LuaFunctionPtr onBGLoadedHandler_;
    lunex::LuaTablePtr onBGLoadedHandlerTarget_;
    engine::Ref<CullingSprite> m_cullingImage;
    bool isDirty_ = false;
    bool isEnableAllready_ = false;
};
