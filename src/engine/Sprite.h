// Sprites: a rectangle of a texture with a pivot; atlases: one texture and its named sprites.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture.h"

namespace engine {

class Sprite : public Object {
    KIV_TYPE(Sprite, Object, "Engine.Sprite")

    Sprite() = default;

    // `rect` in pixels of `texture` (origin lower-left) and must lie inside it; `pivot` is
    // normalised to the rectangle ((0.5, 0.5) is its centre). Null and `error` set otherwise.
    static std::unique_ptr<Sprite> Create(std::string name, Ref<Texture2D> texture, Rect rect,
                                          Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f,
                                          std::string* error = nullptr);

    Ref<Texture2D> texture() const { return texture_; }
    const Rect& rect() const { return rect_; }
    // In pixels from the rectangle's lower-left corner.
    Vector2 pivot() const { return {pivot_.x * rect_.width, pivot_.y * rect_.height}; }
    Vector2 normalizedPivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }

    // The widths of the parts that a sliced image keeps unscaled, in pixels: (left, bottom, right,
    // top). Negative parts become 0 and the sums are cut to the rectangle.
    Vector4 border() const { return border_; }
    void SetBorder(Vector4 border);
    // The rectangle as texture coordinates (u min, v min, u max, v max), and the same inside the
    // border.
    Vector4 outerUV() const;
    Vector4 innerUV() const;

protected:
    void DestroyRequested(bool immediate) override {
        if (!AssetStore::Destroy(this)) Object::DestroyRequested(immediate);
    }

private:
    Ref<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_{0.5f, 0.5f};
    float pixelsPerUnit_ = 100.0f;
    Vector4 border_{};
};

// A packed atlas: its texture and its sprites in file order. The atlas owns its sprites: they are
// destroyed with it.
class SpriteAtlas : public Object {
    KIV_TYPE(SpriteAtlas, Object, "Engine.SpriteAtlas")

    SpriteAtlas() = default;
    SpriteAtlas(std::string name, Ref<Texture2D> texture, std::vector<Ref<Sprite>> sprites)
        : Object(std::move(name)), texture_(std::move(texture)), sprites_(std::move(sprites)) {}
    ~SpriteAtlas() override;

    // From the atlas file, once its texture is loaded:
    //   {"texture": "<asset name>", "pixelsPerUnit": 100,
    //    "sprites": [{"name": "icon", "rect": [x, y, w, h], "pivot": [0.5, 0.5],
    //                 "border": [left, bottom, right, top]}]}
    // The sprites are added to the asset store. Null and `error` set for anything malformed.
    static std::unique_ptr<SpriteAtlas> FromJson(std::string name, std::string_view json, Ref<Texture2D> texture,
                                                 std::string* error);

    Ref<Texture2D> texture() const { return texture_; }
    int spriteCount() const { return static_cast<int>(sprites_.size()); }
    const std::vector<Ref<Sprite>>& GetSprites() const { return sprites_; }
    // The first sprite of that exact name, or none.
    Ref<Sprite> GetSprite(std::string_view name) const;

protected:
    void DestroyRequested(bool immediate) override {
        if (!AssetStore::Destroy(this)) Object::DestroyRequested(immediate);
    }

private:
    Ref<Texture2D> texture_;
    std::vector<Ref<Sprite>> sprites_;
};

}  // namespace engine
