/*
 * Loads the emoji atlas for the sprite layer of a text and chooses the texture that layer is drawn
 * with. Enabling the layer requests the atlas by its path; the completion handler holds the
 * resource, keeps the asset and makes the parent's text run its markup passes again, now with the
 * atlas in place. Disabling, destroying and destructing all drop the hold and cancel the request,
 * because the registry calls back through a plain pointer to the component.
 */
#include "ui/widgets/UIGraphicTextSprites.h"

#include <nlohmann/json.hpp>

#include "core/CLogger.h"
#include "engine/SceneObject.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/FieldValues.h"
#include "resources/Resource.h"
#include "resources/ResourceCache.h"
#include "ui/widgets/UIGraphicText.h"

namespace Kiv {

namespace {

// Built afresh from the same object and method for requesting and cancelling, so CancelPending can
// find what Request registered.
Framework::ResourceCache::CompleteHandler Handler(UIGraphicTextSprites* self) {
    return Framework::ResourceCache::CompleteHandler(self, &UIGraphicTextSprites::OnResLoaded);
}

}  // namespace

// The list is emptied first, so a reload never mixes old and new entries. No list at all counts as
// success with an empty atlas. On a malformed entry the read stops with the error text set, and
// the entries before it stay in the list.
bool EmojiSpriteAsset::ReadFields(const nlohmann::json& fields, const Resolver& resolve, std::string& error) {
    listSpriteInfor.clear();
    const auto list = fields.find("listSpriteInfor");
    if (list == fields.end()) return true;
    if (!list->is_array()) return error = "\"listSpriteInfor\" is not a list", false;
    for (const auto& e : *list) {
        if (!e.is_object()) return error = "an entry of \"listSpriteInfor\" is not an object", false;
        EmojiSpriteInfo info;
        const auto id = e.find("ID");
        const auto name = e.find("name");
        const auto pivot = e.find("pivot");
        const auto rect = e.find("rect");
        const auto sprite = e.find("sprite");
        if (id != e.end()) {
            if (!id->is_number_integer()) return error = "an emoji's \"ID\" is not an integer", false;
            info.ID = id->get<int>();
        }
        if (name == e.end() || !name->is_string()) return error = "an emoji has no \"name\"", false;
        info.name = name->get<std::string>();
        if (pivot != e.end() && !engine::fields::Vec2(*pivot, info.pivot)) return error = "emoji '" + info.name + "': bad \"pivot\"", false;
        if (rect != e.end() && !engine::fields::RectValue(*rect, info.rect)) return error = "emoji '" + info.name + "': bad \"rect\"", false;
        if (sprite != e.end() && !sprite->is_null()) {
            if (!sprite->is_string()) return error = "emoji '" + info.name + "': \"sprite\" is no sprite name", false;
            info.sprite = resolve(sprite->get<std::string>(), engine::Sprite::StaticType()).As<engine::Sprite>();
            // A sprite name that resolves to nothing is just logged: the entry is still added, so
            // one missing picture does not reject the atlas.
            if (!info.sprite) Framework::CLogger::LogError("EmojiSpriteAsset '" + GetName() + "': no atlas has the sprite '" + sprite->get<std::string>() + "'");
        }
        listSpriteInfor.push_back(std::move(info));
    }
    return true;
}

UIGraphicTextSprites::UIGraphicTextSprites() = default;

UIGraphicTextSprites::~UIGraphicTextSprites() {
    // A handler still registered would call into a freed component.
    _res.CancelPending(Handler(this));
    _res.Release();
}

// A texture set through SetMainTexture counts only while the atlas has entries. Without one the
// first entry's sprite decides, and later entries are not tried: if the first has no sprite or
// texture, the layer gets the white texture, as it does before any atlas is loaded.
engine::Texture* UIGraphicTextSprites::mainTexture() const {
    const EmojiSpriteAsset* atlas = m_spriteAsset.Get();
    if (atlas != nullptr && !atlas->listSpriteInfor.empty()) {
        if (m_textSource) return m_textSource.Get();
        const engine::Sprite* first = atlas->listSpriteInfor.front().sprite.Get();
        if (first != nullptr && first->texture()) return first->texture().Get();
    }
    return whiteTexture();
}

void UIGraphicTextSprites::UpdateMaterial() { canvasRenderer()->SetMaterial(materialForRendering(), mainTexture()); }

void UIGraphicTextSprites::SetAllDirty() {
    SetLayoutDirty();
    SetMaterialDirty();
}

// With a path, the present atlas stays in m_spriteAsset until the new one arrives. With an empty
// path or no registry, the atlas is dropped at once.
void UIGraphicTextSprites::Load() {
    if (Framework::ResourceCache::Exists() && !EmojiSpriteAssetPath.empty()) {
        _res.Request(EmojiSpriteAssetPath, Handler(this));
    } else {
        _res.Release();
        m_spriteAsset = nullptr;
    }
}

void UIGraphicTextSprites::OnResLoaded(std::shared_ptr<Framework::Resource> res) {
    _res.Completed();
    // The earlier hold goes before the new resource is taken by Hold below.
    _res.Release();
    if (!res) return;
    if (!res->IsSuccess()) {
        Framework::CLogger::LogError("!res.IsSuccess, res.ResPath:" + res->ResPath());
        return;
    }
    _res.Hold(res);
    auto* atlas = dynamic_cast<EmojiSpriteAsset*>(res->GetMainAsset().Get());
    if (atlas == nullptr) {
        Framework::CLogger::LogError("null == asset, res.ResPath:" + res->ResPath());
        return;
    }
    m_spriteAsset = engine::Ref<EmojiSpriteAsset>(atlas);
    // The text element must sit on the direct parent; no higher ancestor is searched.
    engine::Transform* parent = sceneObject().transform().parent();
    auto* text = parent != nullptr ? parent->sceneObject().GetComponent<UIGraphicText>() : nullptr;
    if (text == nullptr) {
        Framework::CLogger::LogError("null == graphicText, res.ResPath:" + res->ResPath());
        return;
    }
    // Runs the markup passes at once, so the text is processed again with the atlas stored above.
    text->SetVerticesDirty();
}

void UIGraphicTextSprites::DoClear() {
    _res.Release();
    m_spriteAsset = nullptr;
    // The request under way, by its own path: the path field may have changed since.
    _res.CancelPending(Handler(this));
}

void UIGraphicTextSprites::OnEnable() { Load(); }

void UIGraphicTextSprites::OnDisable() {
    DoClear();
    engine::MaskableGraphic::OnDisable();
}

void UIGraphicTextSprites::OnDestroy() {
    DoClear();
    engine::MaskableGraphic::OnDestroy();
}

// Setting the path starts no load; the next Load, from enabling or a direct call, reads it.
bool UIGraphicTextSprites::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "EmojiSpriteAssetPath") {
        if (!value.is_string()) return false;
        EmojiSpriteAssetPath = value.get<std::string>();
        return true;
    }
    return engine::MaskableGraphic::SetField(name, value);
}

}  // namespace Kiv
