// Sprite lists shown in image elements. UISpriteAsset is a data asset holding sprites in atlas
// order, searched by the sprite's own name; UISpriteAnimation flips the image on its object
// through a list of sprites at a fixed frame rate. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/Sprite.h"

namespace Framework {

class UISpriteAsset : public engine::Object {
    KIV_TYPE(UISpriteAsset, engine::Object, "Framework.UISpriteAsset")

    UISpriteAsset() = default;
    explicit UISpriteAsset(std::string name) : engine::Object(std::move(name)) {}

    // Entries may read as destroyed (a sprite that went or was never set).
    std::vector<engine::Ref<engine::Sprite>> sprites;

    void Clear() { sprites.clear(); }
    // Appends the sprite; searches use the sprite's own name, not `name`.
    void Set(std::string_view name, engine::Sprite* sprite);
    // The first sprite with exactly this name; missing entries and a name no sprite has are logged.
    engine::Sprite* Get(std::string_view name) const;
};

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
