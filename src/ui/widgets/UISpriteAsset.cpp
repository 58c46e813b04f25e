/*
 * Holds the lookup in sprite lists, the image that shows a listed sprite by name and the frame
 * animation. A text image marks itself dirty when its name changes, requests the shared list once
 * it is enabled, and OnResLoaded then searches that list and sets the sprite. The animation works
 * without the list asset: Load fixes the range and the image, and Update moves the counter through
 * it.
 */
#include "ui/widgets/UISpriteAsset.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/CLogger.h"
#include "core/UIEventUtil.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "resources/Resource.h"
#include "resources/ResourceCache.h"

namespace Framework {

// Duplicates are kept; Get returns the earliest of them.
void UISpriteAsset::Set(std::string_view /*name*/, engine::Sprite* sprite) { sprites.emplace_back(sprite); }

// Scans in order and stops at the first match, so gaps behind it are not logged. With [A, missing,
// B], a search for A logs nothing, while one for B logs index 1 of 3 and still returns B.
engine::Sprite* UISpriteAsset::Get(std::string_view name) const {
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        engine::Sprite* s = sprites[i].Get();
        if (s == nullptr) {
            CLogger::LogError("SpriteAsset中有Sprite丢失，当前查找目标" + std::string(name) + "，丢失序号" + std::to_string(i) +
                              "，图片总数" + std::to_string(sprites.size()));
            continue;
        }
        if (s->GetName() == name) return s;
    }
    CLogger::LogError("SpriteAsset中找不到目标Sprite，目标name为：" + std::string(name) + "。");
    return nullptr;
}

// The old list goes first, so fields without "sprites" succeed with an empty list.
bool UISpriteAsset::ReadFields(const nlohmann::json& fields, const Resolver& resolve, std::string& error) {
    sprites.clear();
    const auto list = fields.find("sprites");
    if (list == fields.end()) return true;
    // The comma expression stores the message and then returns false.
    if (!list->is_array()) return error = "\"sprites\" is not a list", false;
    for (const auto& e : *list) {
        if (e.is_null()) {
            sprites.emplace_back();  // a missing entry
            continue;
        }
        if (!e.is_string()) return error = "an entry of \"sprites\" is no sprite name", false;
        // A name that resolves to nothing is logged but still takes a place, so later entries keep
        // their index.
        auto sprite = resolve(e.get<std::string>(), engine::Sprite::StaticType()).As<engine::Sprite>();
        if (!sprite) CLogger::LogError("UISpriteAsset '" + GetName() + "': no atlas has the sprite '" + e.get<std::string>() + "'");
        sprites.push_back(std::move(sprite));
    }
    return true;
}

}  // namespace Framework

namespace Kiv {

namespace {

// Request and CancelPending both get their handler from here, so a cancel names the same object
// and method as the request.
Framework::ResourceCache::CompleteHandler Handler(TextImage* self) {
    return Framework::ResourceCache::CompleteHandler(self, &TextImage::OnResLoaded);
}

// 0 stands for no sprite. Comparing ids avoids keeping a pointer to a sprite that may be gone when
// the load ends.
int SpriteId(const engine::Sprite* s) { return s != nullptr ? s->GetInstanceID() : 0; }

}  // namespace

std::string TextImage::spriteAssetPath = "ui/allimagetext/imagetext.asset";

TextImage::TextImage() = default;

TextImage::~TextImage() {
    // A handler still registered would call into a freed component.
    _res.CancelPending(Handler(this));
    _res.Release();
}

void TextImage::OnEnable() {
    engine::Image::OnEnable();
    const bool before = _isEnabledNow;
    _isEnabledNow = true;
    // The first enable of an image the scene gave a sprite keeps that sprite and loads nothing.
    if (before || sprite() == nullptr) {
        // Loads only if the name changed since the last load; otherwise enabling again does
        // nothing.
        CheckLoad();
    } else {
        // The flag starts out true, so without this the second enable would replace the scene's
        // sprite.
        _isResDirty = false;
    }
}

void TextImage::SetSprite(std::string name) {
    _spriteName = std::move(name);
    _isResDirty = true;
    CheckLoad();
}

void TextImage::CheckLoad() {
    if (!_isResDirty || !_isEnabledNow) return;
    _isResDirty = false;
    // Any request under way is dropped: its answer belongs to an earlier name.
    _res.CancelPending(Handler(this));
    // With no name or no cache there is nothing to request, so the image is emptied.
    if (!Framework::ResourceCache::Exists() || _spriteName.empty()) {
        _res.Release();
        engine::Image::SetSprite(nullptr);
        return;
    }
    // Taken before the request, so the handler compares with the sprite shown now. If 40 is stored
    // and the image still has 40, the result is applied; if it has 57 by then, the result is
    // dropped.
    _spriteIdBeforeLoad = SpriteId(sprite());
    _res.Request(spriteAssetPath, Handler(this));
}

void TextImage::OnResLoaded(std::shared_ptr<Framework::Resource> res) {
    _res.Completed();
    _res.Release();
    // Something else changed the image while the list loaded: that change stays.
    if (SpriteId(sprite()) != _spriteIdBeforeLoad) return;
    engine::Sprite* found = nullptr;
    if (res && res->IsSuccess()) {
        // The list is held only when its result is used; a stale or failed load leaves nothing
        // held.
        _res.Hold(res);
        if (auto* list = dynamic_cast<Framework::UISpriteAsset*>(res->GetMainAsset().Get())) {
            found = list->Get(_spriteName);
            if (found == nullptr) Framework::CLogger::LogError("丢图的节点路径为： " + Framework::UIEventUtil::GetGOPath(&sceneObject()));
        }
    }
    // A failed load, an asset of another type and an unknown name all end here with null, which
    // empties the image.
    engine::Image::SetSprite(found);
}

// Dropping the dirty flag too means that enabling again loads nothing until a new name is set.
void TextImage::Clear() {
    _res.Release();
    _res.CancelPending(Handler(this));
    _isResDirty = false;
}

void TextImage::OnDestroy() {
    // Cleared first, so a name set after this point is only stored and starts no load.
    _isEnabledNow = false;
    Clear();
    engine::Image::OnDestroy();
}

bool TextImage::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "_spriteName") {
        if (!value.is_string()) return false;
        _spriteName = value.get<std::string>();
        // Only marks the change; the load waits for the next enable or SetSprite.
        _isResDirty = true;
        return true;
    }
    return engine::Image::SetField(name, value);
}

}  // namespace Kiv

namespace Framework {

UISpriteAnimation* UISpriteAnimation::Get(engine::SceneObject* object) {
    if (object == nullptr) return nullptr;
    if (auto* a = object->GetComponent<UISpriteAnimation>()) return a;
    return object->AddComponent<UISpriteAnimation>();
}

bool UISpriteAnimation::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "fps" || name == "startIndex" || name == "endIndex") {
        if (!value.is_number_integer()) return false;
        (name == "fps" ? fps : name == "startIndex" ? startIndex : endIndex) = value.get<int>();
        return true;
    }
    if (name == "autoPlay" || name == "isLoop") {
        if (!value.is_boolean()) return false;
        (name == "autoPlay" ? autoPlay : isLoop) = value.get<bool>();
        return true;
    }
    if (name == "spriteList") {
        if (!value.is_array()) return false;
        const auto loaded = engine::AssetStore::FindAll<engine::Sprite>();
        std::vector<engine::Ref<engine::Sprite>> list;
        for (const auto& n : value) {
            // Names collect in a local list, so a bad entry leaves the current frames untouched.
            if (!n.is_string()) return false;
            const auto found = std::find_if(loaded.begin(), loaded.end(), [&](const auto& s) { return s && s->GetName() == n.get<std::string>(); });
            list.push_back(found != loaded.end() ? *found : engine::Ref<engine::Sprite>());
        }
        spriteList = std::move(list);
        return true;
    }
    return engine::Component::SetField(name, value);
}

void UISpriteAnimation::Start() {
    if (!autoPlay) return;
    // Must come before the counter is set, because Load may lower startIndex.
    Load();
    // A range set in the scene plays like Play(start, end): from its first frame.
    _curIndex = std::max(startIndex, 0);
}

void UISpriteAnimation::Play() {
    startIndex = 0;
    endIndex = -1;
    Load();
}

void UISpriteAnimation::Play(int start, int end) {
    startIndex = start;
    endIndex = end;
    Load();
    // The frame counter starts at the range's first frame, as it returns there after the last.
    _curIndex = std::max(startIndex, 0);
}

// Fits the range to the list. With 5 sprites, 2 to 9 becomes 2 to 4, and 6 to 3 becomes 3 to 3. An
// empty list gives an end of -1 and pulls a start of 0 down to -1, which is why callers clamp the
// counter to 0.
void UISpriteAnimation::Load() {
    const int last = static_cast<int>(spriteList.size()) - 1;
    if (endIndex < 0 || endIndex > last) endIndex = last;
    if (endIndex < startIndex) startIndex = endIndex;
    _image = engine::Ref<engine::Image>(sceneObject().GetComponent<engine::Image>());
    _isPlaying = true;
}

// Advances at most one frame per call and keeps the surplus time. At 5 fps a step is 0.2 s: a
// delta of 0.5 shows one frame and leaves 0.3, enough for another on the next update.
void UISpriteAnimation::Update() {
    if (!_isPlaying || fps < 1) return;
    _delta += static_cast<float>(engine::Time::deltaTime());
    const float step = 1.0f / static_cast<float>(fps);
    if (_delta <= step) return;
    _delta -= step;
    // An empty or replaced list shows nothing for an index it does not have.
    if (_image && _curIndex >= 0 && _curIndex < static_cast<int>(spriteList.size())) {
        _image->SetSprite(spriteList[static_cast<std::size_t>(_curIndex)].Get());
    }
    // The counter names the next frame to show. For the range 2 to 4 it reaches 5 after the last
    // frame and returns to 2; without looping, playback stops there and the last frame stays
    // visible.
    ++_curIndex;
    if (_curIndex > endIndex) {
        _curIndex = std::max(startIndex, 0);
        if (!isLoop) _isPlaying = false;
    }
}

}  // namespace Framework
