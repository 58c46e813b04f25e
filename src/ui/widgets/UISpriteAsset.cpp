#include "ui/widgets/UISpriteAsset.h"

#include <algorithm>

#include "core/CLogger.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace Framework {

void UISpriteAsset::Set(std::string_view /*name*/, engine::Sprite* sprite) { sprites.emplace_back(sprite); }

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

UISpriteAnimation* UISpriteAnimation::Get(engine::SceneObject* object) {
    if (object == nullptr) return nullptr;
    if (auto* a = object->GetComponent<UISpriteAnimation>()) return a;
    return object->AddComponent<UISpriteAnimation>();
}

void UISpriteAnimation::Start() {
    if (autoPlay) Load();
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

void UISpriteAnimation::Load() {
    const int last = static_cast<int>(spriteList.size()) - 1;
    if (endIndex < 0 || endIndex > last) endIndex = last;
    if (endIndex < startIndex) startIndex = endIndex;
    _image = engine::Ref<engine::Image>(sceneObject().GetComponent<engine::Image>());
    _isPlaying = true;
}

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
    ++_curIndex;
    if (_curIndex > endIndex) {
        _curIndex = std::max(startIndex, 0);
        if (!isLoop) _isPlaying = false;
    }
}

}  // namespace Framework
