// The sprite layer of the rich-text element. The emoji atlas is a data asset of the game's
// content (EmojiSpriteAsset, "listSpriteInfor": [{"ID", "name", "pivot", "rect", "sprite"}], the
// sprite named as in an atlas of the bundle); UIGraphicTextSprites sits on a child object of the
// text, loads the atlas through the resource registry and draws the sprite mesh that the text
// hands to its renderer. Its local coordinates must be those of the text element: the text
// computes the sprite vertices in its own space. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/DataAsset.h"
#include "engine/Sprite.h"
#include "engine/ui/Graphic.h"
#include "ui/widgets/ResourceHold.h"

namespace Kiv {

struct EmojiSpriteInfo {
    int ID = 0;
    std::string name;
    engine::Vector2 pivot{};
    engine::Rect rect{};
    engine::Ref<engine::Sprite> sprite;
};

class EmojiSpriteAsset : public engine::DataAsset {
    KIV_TYPE(EmojiSpriteAsset, engine::DataAsset, "Kiv.EmojiSpriteAsset")

    std::vector<EmojiSpriteInfo> listSpriteInfor;

    // "listSpriteInfor": entries of "ID" (integer), "name" (string), "pivot" ([x, y]), "rect"
    // ([x, y, w, h]) and "sprite" (a sprite name; one that no atlas has leaves the entry without).
    bool ReadFields(const nlohmann::json& fields, const Resolver& resolve, std::string& error) override;
};

// One placed sprite, in the text element's local space.
struct InlineSpriteInfor {
    engine::Vector3 textpos{};
    // Lower-left, upper-right, lower-right, upper-left.
    std::array<engine::Vector3, 4> vertices{};
    // The same corners' texture coordinates: none for a sprite without texture.
    std::optional<std::array<engine::Vector2, 4>> uv;
    std::optional<std::array<int, 6>> triangles;
    // The sprite whose texture the entry draws with (none without uv).
    engine::Ref<engine::Sprite> sprite;
};

class UIGraphicTextSprites : public engine::MaskableGraphic {
    KIV_TYPE(UIGraphicTextSprites, engine::MaskableGraphic, "Kiv.UIGraphicTextSprites")

    UIGraphicTextSprites();
    ~UIGraphicTextSprites() override;

    std::string EmojiSpriteAssetPath;

    EmojiSpriteAsset* spriteAsset() const { return m_spriteAsset.Get(); }
    bool isLoading() const { return _res.isLoading(); }
    engine::Texture* mainTexture() const override;
    void SetMainTexture(engine::Texture* texture) { m_textSource = engine::Ref<engine::Texture>(texture); }

    // Pushes the material and mainTexture to the renderer.
    void UpdateMaterial() override;
    void Load();
    void DoClear();
    void OnResLoaded(std::shared_ptr<Framework::Resource> res);

    // The mesh is only what the text hands over: dirty marks reach layout and material only.
    void SetAllDirty() override;
    void SetVerticesDirty() override {}
    void OnRectTransformDimensionsChange() override {}

    // "EmojiSpriteAssetPath" (string).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    void UpdateGeometry() override {}

private:
    ResourceHold _res;  // the request under way and the atlas resource held
    engine::Ref<EmojiSpriteAsset> m_spriteAsset;
    engine::Ref<engine::Texture> m_textSource;
};

}  // namespace Kiv
