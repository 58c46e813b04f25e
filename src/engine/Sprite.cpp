/*
 * Cuts sprites out of textures, works out their texture coordinates and builds atlases from JSON.
 * FromJson passes each entry through Sprite::Create, which checks the rectangle, then SetBorder,
 * which needs that rectangle to limit the border. Only when the whole list has passed do the
 * sprites move into AssetStore, with the atlas keeping Refs to them. Failures return null and, if
 * the caller gave an error string, a message.
 */
#include "engine/Sprite.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace engine {

std::unique_ptr<Sprite> Sprite::Create(std::string name, Ref<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, std::string* error) {
    auto fail = [&](std::string text) -> std::unique_ptr<Sprite> {
        if (error != nullptr) *error = "sprite '" + name + "': " + std::move(text);
        return nullptr;
    };
    if (!texture) return fail("no texture");
    // Comparisons with NaN are false, so the range tests below would let one through; finiteness
    // is tested separately.
    const bool finite = std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
                        std::isfinite(rect.height) && std::isfinite(pivot.x) && std::isfinite(pivot.y) &&
                        std::isfinite(pixelsPerUnit);
    // The far edges may touch the texture's border: in a 256-pixel-wide texture, x 200 with width
    // 56 passes and width 57 fails.
    if (!finite || rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 ||
        rect.xMax() > static_cast<float>(texture->width()) || rect.yMax() > static_cast<float>(texture->height())) {
        return fail("rectangle lies outside its " + std::to_string(texture->width()) + "x" +
                    std::to_string(texture->height()) + " texture");
    }
    if (pixelsPerUnit <= 0) return fail("pixels per unit must be positive");
    auto sprite = std::make_unique<Sprite>();
    // The name is moved only now because fail() reads it by reference for its messages.
    sprite->SetName(std::move(name));
    sprite->texture_ = std::move(texture);
    sprite->rect_ = rect;
    sprite->pivot_ = pivot;
    sprite->pixelsPerUnit_ = pixelsPerUnit;
    return sprite;
}

void Sprite::SetBorder(Vector4 b) {
    // Negative and non-finite widths become 0, so the sums below are never NaN.
    auto clean = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
    b = {clean(b.x), clean(b.y), clean(b.z), clean(b.w)};
    // Opposite borders that overlap shrink in proportion until they meet. With a width of 100,
    // borders 80 and 40 are scaled by 100/120 to about 66.7 and 33.3.
    if (b.x + b.z > rect_.width) {
        const float k = rect_.width / (b.x + b.z);
        b.x *= k;
        b.z *= k;
    }
    if (b.y + b.w > rect_.height) {
        const float k = rect_.height / (b.y + b.w);
        b.y *= k;
        b.w *= k;
    }
    border_ = b;
}

Vector4 Sprite::outerUV() const {
    const Texture2D* t = texture_.Get();
    // With the texture gone or empty the whole 0 to 1 range is returned, which also avoids
    // dividing by zero.
    if (t == nullptr || t->width() <= 0 || t->height() <= 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
    // A rectangle from x 64 to 96 in a 256-pixel-wide texture spans 0.25 to 0.375.
    return {rect_.xMin() / w, rect_.yMin() / h, rect_.xMax() / w, rect_.yMax() / h};
}

Vector4 Sprite::innerUV() const {
    const Texture2D* t = texture_.Get();
    if (t == nullptr || t->width() <= 0 || t->height() <= 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
    // Each edge moves inward by its border before dividing: a left border of 8 on a rectangle
    // starting at 64 gives 72/256, or 0.28125.
    return {(rect_.xMin() + border_.x) / w, (rect_.yMin() + border_.y) / h, (rect_.xMax() - border_.z) / w,
            (rect_.yMax() - border_.w) / h};
}

// The store owns the sprites, so the atlas has to ask it to destroy them; Refs held elsewhere do
// not keep them alive.
SpriteAtlas::~SpriteAtlas() {
    for (auto& s : sprites_) AssetStore::Destroy(s.Get());
}

Ref<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    for (const auto& s : sprites_) {
        // Destroyed sprites are skipped, and the first of several with the same name wins, since
        // FromJson accepts duplicates.
        if (s && s->GetName() == name) return s;
    }
    return nullptr;
}

std::unique_ptr<SpriteAtlas> SpriteAtlas::FromJson(std::string name, std::string_view json, Ref<Texture2D> texture,
                                                   std::string* error) {
    const std::string what = "sprite atlas '" + name + "': ";
    auto fail = [&](std::string text) -> std::unique_ptr<SpriteAtlas> {
        if (error != nullptr) *error = what + std::move(text);
        return nullptr;
    };
    if (!texture) return fail("its texture is missing");
    // The last argument turns parse exceptions off, so bad syntax arrives as a discarded value.
    const auto doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
    float ppu = 100.0f;
    if (auto p = doc.find("pixelsPerUnit"); p != doc.end()) {
        if (!p->is_number()) return fail("\"pixelsPerUnit\" is not a number");
        // The cap keeps large values within float range. Zero passes here and is refused by
        // Sprite::Create at the first entry.
        ppu = static_cast<float>(std::fmin(p->get<double>(), 1e9));
    }
    auto list = doc.find("sprites");
    if (list == doc.end() || !list->is_array()) return fail("no sprite list");

    // Built first and handed to the store only when every entry is valid.
    std::vector<std::unique_ptr<Sprite>> made;
    for (const auto& e : *list) {
        if (!e.is_object()) return fail("a sprite entry is not an object");
        auto n = e.find("name");
        auto r = e.find("rect");
        if (n == e.end() || !n->is_string()) return fail("a sprite without a name");
        if (r == e.end() || !r->is_array() || r->size() != 4) return fail("sprite '" + n->get<std::string>() + "' needs a rect [x, y, w, h]");
        double v[4];
        for (int i = 0; i < 4; ++i) {
            if (!(*r)[i].is_number()) return fail("sprite '" + n->get<std::string>() + "' has a malformed rect");
            v[i] = (*r)[i].get<double>();
        }
        Vector2 pivot{0.5f, 0.5f};
        if (auto p = e.find("pivot"); p != e.end()) {
            if (!p->is_array() || p->size() != 2 || !(*p)[0].is_number() || !(*p)[1].is_number()) {
                return fail("sprite '" + n->get<std::string>() + "' has a malformed pivot");
            }
            // A pivot may lie outside 0 to 1; it is only limited to a million either way.
            pivot = {static_cast<float>(std::fmin(std::fmax((*p)[0].get<double>(), -1e6), 1e6)),
                     static_cast<float>(std::fmin(std::fmax((*p)[1].get<double>(), -1e6), 1e6))};
        }
        Vector4 border{};
        if (auto b = e.find("border"); b != e.end()) {
            if (!b->is_array() || b->size() != 4) return fail("sprite '" + n->get<std::string>() + "' has a malformed border");
            float parts[4];
            for (int i = 0; i < 4; ++i) {
                if (!(*b)[i].is_number()) return fail("sprite '" + n->get<std::string>() + "' has a malformed border");
                // Negative parts become 0 here, while parts too large for the rectangle are left
                // for SetBorder to scale down.
                parts[i] = static_cast<float>(std::fmin(std::fmax((*b)[i].get<double>(), 0.0), 1e9));
            }
            border = {parts[0], parts[1], parts[2], parts[3]};
        }
        // The clamp does not hide bad input: an x of -5 stays -5 and is refused by Sprite::Create.
        for (double& d : v) d = std::fmin(std::fmax(d, -1e9), 1e9);  // keep the float conversion defined
        std::string err;
        auto sprite = Sprite::Create(n->get<std::string>(), texture,
                                     Rect{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                                          static_cast<float>(v[3])},
                                     pivot, ppu, &err);
        // Returning here frees the sprites made so far, so a bad entry leaves nothing behind in
        // the store.
        if (!sprite) return fail(err);
        sprite->SetBorder(border);
        made.push_back(std::move(sprite));
    }
    std::vector<Ref<Sprite>> sprites;
    sprites.reserve(made.size());
    // Ownership moves to the store, and the Ref it returns is what the atlas keeps.
    for (auto& s : made) sprites.push_back(AssetStore::Add(std::move(s)));
    return std::make_unique<SpriteAtlas>(std::move(name), std::move(texture), std::move(sprites));
}

}  // namespace engine
