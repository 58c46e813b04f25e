// Components that put a picture named by a string into the image element of their own object and
// tell the script once it shows: ImageBigBG and ImageDynIcon through the shared icon cache (by
// resource path), ImageWWW through the URL picture cache (a failed download is tried again every
// 5 s of game time until one succeeds or the picture is released). A request made before the
// component was first enabled waits for that. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "lunex/LuaRef.h"
#include "resources/WWWImageCache.h"

namespace Framework {

// What ImageBigBG and ImageDynIcon share: a path shown through DynImageCache, a host callback and
// a script listener, kept apart so that a request of one kind leaves the other's listener stored.
class IconImageLoader : public engine::Component {
public:
    using SizeCallback = std::function<void(float width, float height)>;

    // Ignored without an image element, for an empty path and for the path already requested.
    void SetImage(const std::optional<std::string>& url, SizeCallback callback = nullptr);
    void SetImage(const std::optional<std::string>& url, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target);
    void ClearImage();

    engine::Image* image();

    void OnEnable() override;
    void OnDestroy() override;

    std::optional<std::string> bgUrl;
    SizeCallback onBGLoaded;
    lunex::LuaFunctionPtr onBGLoadedHandler;
    lunex::LuaTablePtr onBGLoadedHandlerTarget;
    engine::TextureWrapMode wrapMode = engine::TextureWrapMode::Clamp;

protected:
    // The class name, for the unbind error line and script error texts.
    virtual const char* Name() const = 0;
    void ApplyWrapMode();

private:
    bool Accepts(const std::optional<std::string>& url);
    void TryLoad();
    void OnLoaded(float width, float height);

    engine::Ref<engine::Image> m_image;
    bool imageLooked_ = false;
    bool isDirty = false;
    bool isEnableAllready = false;
};

class ImageBigBG : public IconImageLoader {
    KIV_TYPE(ImageBigBG, engine::Component, "Framework.ImageBigBG")

    // The object's component, added when missing; null for a missing object.
    static ImageBigBG* Get(engine::SceneObject* go);
    // Get on the descendant at the "/"-separated path; null when the path leads nowhere.
    static ImageBigBG* GetFrom(engine::SceneObject* container, const std::optional<std::string>& path);

    // Stored for the next picture; the shown sprite's texture (shared by every user of the
    // path) takes it at once.
    void SetWrapMode(engine::TextureWrapMode mode);

protected:
    const char* Name() const override { return "ImageBigBG"; }
};

class ImageDynIcon : public IconImageLoader {
    KIV_TYPE(ImageDynIcon, engine::Component, "Framework.ImageDynIcon")

    static ImageDynIcon* Get(engine::SceneObject* go);
    static ImageDynIcon* GetFrom(engine::SceneObject* container, const std::optional<std::string>& path);

protected:
    const char* Name() const override { return "ImageDynIcon"; }
};

// A downloaded picture: the component holds one reference on the URL's resource while it shows
// it and owns the sprite it made of the texture (the texture stays the cache's).
class ImageWWW : public engine::Component {
    KIV_TYPE(ImageWWW, engine::Component, "Framework.ImageWWW")

    using Loaded = std::function<void()>;

    static ImageWWW* Get(engine::SceneObject* go);

    // Ignored without an image element, for an empty URL and for the URL already requested;
    // otherwise the picture held so far is released first.
    void SetImage(const std::optional<std::string>& url, Loaded callback = nullptr);
    void ClearImage();

    engine::Image* image();
    const std::shared_ptr<WWWImageResource>& resource() const { return _resource; }

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    engine::TextureWrapMode wrapMode = engine::TextureWrapMode::Clamp;

private:
    WWWImageCache::LoadHandler Handler();
    void TryLoad();
    void OnLoaded(const std::shared_ptr<WWWImageResource>& res);
    void DelayLoad();
    void Release();

    std::shared_ptr<WWWImageResource> _resource;
    engine::Ref<engine::Image> m_image;
    bool imageLooked_ = false;
    std::optional<std::string> _bgUrl;
    Loaded _onBGLoaded;
    bool dirty = false;
    bool isEnableAllready = false;
    engine::Ref<engine::Sprite> madeSprite_;  // the sprite this component made and destroys
};

}  // namespace Framework
