// Sprite lists shown in image elements. UISpriteAsset is a data asset holding sprites in atlas
// order, searched by the sprite's own name ("sprites": a list of sprite names, null for a missing
// entry); TextImage shows one sprite of the shared image-text list by name; UISpriteAnimation
// flips the image on its object through a list of sprites at a fixed frame rate. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/DataAsset.h"
#include "engine/Image.h"
#include "engine/Sprite.h"
#include "ui/widgets/ResourceHold.h"

namespace Framework {

class UISpriteAsset : public engine::DataAsset {
    KIV_TYPE(UISpriteAsset, engine::DataAsset, "Framework.UISpriteAsset")

    UISpriteAsset() = default;
    explicit UISpriteAsset(std::string name) : engine::DataAsset(std::move(name)) {}

    // Entries may read as destroyed (a sprite that went or was never set).
    std::vector<engine::Ref<engine::Sprite>> sprites;

    void Clear() { sprites.clear(); }
    // Appends the sprite; searches use the sprite's own name, not `name`.
    void Set(std::string_view name, engine::Sprite* sprite);
    // The first sprite with exactly this name; missing entries and a name no sprite has are logged.
    engine::Sprite* Get(std::string_view name) const;

    bool ReadFields(const nlohmann::json& fields, const Resolver& resolve, std::string& error) override;
};

}  // namespace Framework

namespace Kiv {

class TextImage : public engine::Image {
    KIV_TYPE(TextImage, engine::Image, "Kiv.TextImage")

    TextImage();
    ~TextImage() override;

    // Resource path of the image-text list, shared by every text image.
    static std::string spriteAssetPath;

    // Shows the named sprite of the image-text list (loaded at once once the image has been
    // enabled; before that the first enable loads it).
    void SetSprite(std::string name);
    using engine::Image::SetSprite;
    // Cancels a load under way and gives up the held list; the sprite shown stays.
    void Clear();
    const std::string& spriteName() const { return _spriteName; }
    bool isLoading() const { return _res.isLoading(); }

    void OnResLoaded(std::shared_ptr<Framework::Resource> res);

    // "_spriteName" (string); the rest goes to the image.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    void CheckLoad();

    std::string _spriteName;
    bool _isEnabledNow = false;
    bool _isResDirty = true;
    int _spriteIdBeforeLoad = 0;
    ResourceHold _res;  // the request under way and the list resource held
};

}  // namespace Kiv

namespace Framework {

class UISpriteAnimation : public engine::Component {
    KIV_TYPE(UISpriteAnimation, engine::Component, "Framework.UISpriteAnimation")

    int fps = 5;
    bool autoPlay = true;
    bool isLoop = true;
    std::vector<engine::Ref<engine::Sprite>> spriteList;
    int startIndex = 0;
    int endIndex = -1;

    // The object's animation component, added when it has none.
    static UISpriteAnimation* Get(engine::SceneObject* object);

    // The whole list; the frame counter carries on where it was.
    void Play();
    void Play(int start) { Play(start, -1); }
    // Plays start to end (end −1: the last sprite), starting at and returning to start.
    void Play(int start, int end);
    void Load();

    bool isPlaying() const { return _isPlaying; }
    int curIndex() const { return _curIndex; }

    // "fps", "startIndex", "endIndex" (integers), "autoPlay", "isLoop" (booleans) and
    // "spriteList" (names of loaded sprites; a name no sprite has gives a missing frame).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

protected:
    void Start() override;
    void Update() override;

private:
    engine::Ref<engine::Image> _image;
    bool _isPlaying = false;
    int _curIndex = 0;
    float _delta = 0;
};

}  // namespace Framework
