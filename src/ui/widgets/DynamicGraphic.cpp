/*
 * Plays a sprite list that comes from the shared resource cache. SetSpriteAsset issues the
 * request, OnLoaded takes over the finished resource and runs the script function, and Update
 * steps through whatever list is held. ClearSpriteAsset undoes either stage: a pending request
 * loses its listener, a finished one gives back its reference. The flag retained_ records whether
 * such a reference is held.
 */
#include "ui/widgets/DynamicGraphic.h"

#include <utility>

#include "core/UIEventUtil.h"
#include "engine/Time.h"
#include "resources/ResourceCache.h"
#include "ui/widgets/TriggerCalls.h"
#include "ui/widgets/WidgetFinders.h"

namespace Kiv {

using Framework::Resource;
using Framework::ResourceCache;
namespace trigger = Framework::trigger;

DynamicGraphic* DynamicGraphic::Get(engine::SceneObject* go) { return Framework::widgets::GetOrAdd<DynamicGraphic>(go); }

engine::Image* DynamicGraphic::image() {
    // The lookup runs once even when it finds nothing, so an Image added to the object later is
    // not picked up.
    if (!imageLooked_) {
        _image = engine::Ref<engine::Image>(GetComponent<engine::Image>());
        imageLooked_ = true;
    }
    return _image.Get();
}

Framework::ResourceListener::CompleteHandler DynamicGraphic::Handler() {
    // Identified by this component so that it can be taken off the registry's listeners again;
    // the handle keeps a late call from reaching a destroyed component.
    engine::Ref<DynamicGraphic> self(this);
    return Framework::ResourceListener::CompleteHandler(this, [self](std::shared_ptr<Resource> res) {
        if (DynamicGraphic* g = self.Get()) g->OnLoaded(std::move(res));
    });
}

void DynamicGraphic::SetSpriteAsset(const std::optional<std::string>& url, lunex::LuaFunctionPtr onLoaded,
                                    lunex::LuaTablePtr target) {
    const std::string path = url.value_or("");
    if (spriteAssetRes && spriteAssetRes->IsDone() && spriteAssetRes->ResPath() == path) {
        trigger::CallScript("DynamicGraphic", onLoaded, target, false, {});
        return;
    }
    // Makes the next Update that has sprites show one at once instead of waiting out the interval.
    _hasSetSprite = false;
    if (spriteAssetRes) {
        if (spriteAssetRes->ResPath() != path) {
            ClearSpriteAsset();
        } else {
            return;  // the same list is still loading
        }
    }
    // Stored before GetResource because a list already loaded completes inside that call, and
    // OnLoaded takes the function from these fields.
    onLoadedHandler = std::move(onLoaded);
    onLoadedHandlerTarget = std::move(target);
    if (engine::Image* img = image()) img->SetEnabled(false);
    // A list already loaded completes inside GetResource, which then returns the same resource.
    std::shared_ptr<Resource> res = ResourceCache::Instance().GetResource(url, Handler(), 0, false);
    // OnLoaded may have filled the field already. Otherwise the pending resource is kept here, so
    // that ClearSpriteAsset can find its path and stop listening.
    if (!spriteAssetRes) spriteAssetRes = std::move(res);
}

void DynamicGraphic::OnLoaded(std::shared_ptr<Resource> res) {
    if (!res || !res->IsSuccess()) return;
    // A resource stored while still loading was never retained, so the flag decides whether there
    // is anything to give back.
    if (retained_ && spriteAssetRes) spriteAssetRes->Release();
    spriteAssetRes = res;
    res->Retain();
    retained_ = true;
    m_spriteAsset = res->GetMainAsset().As<Framework::UISpriteAsset>();
    // The fields are emptied before the call, so the script may request another list from inside
    // it without its new function being wiped afterwards.
    lunex::LuaFunctionPtr fn = std::exchange(onLoadedHandler, nullptr);
    lunex::LuaTablePtr target = std::exchange(onLoadedHandlerTarget, nullptr);
    trigger::CallScript("DynamicGraphic", fn, target, false, {});
}

void DynamicGraphic::ClearSpriteAsset() {
    if (spriteAssetRes) {
        if (spriteAssetRes->IsDone()) {
            // A failed load was never counted in, so only a held reference is given back.
            if (retained_) spriteAssetRes->Release();
        } else {
            ResourceCache::Instance().RemoveListener(spriteAssetRes->ResPath(), Handler());
        }
        spriteAssetRes.reset();
        retained_ = false;
        m_spriteAsset.Reset();
    }
    graphicIndex = 0;
    onLoadedHandler.reset();
    onLoadedHandlerTarget.reset();
}

void DynamicGraphic::Update() {
    Framework::UISpriteAsset* asset = m_spriteAsset.Get();
    // Without a list the clock stands still too, since fTime only grows below this line.
    if (asset == nullptr || asset->sprites.empty()) return;
    fTime += engine::Time::deltaTime();
    if (fTime < FrameInterval && _hasSetSprite) return;
    engine::Image* img = image();
    if (img == nullptr) return;
    if (!img->enabled()) img->SetEnabled(true);
    // Wraps after the last sprite: three sprites play as 0, 1, 2, 0. Checking before use also
    // covers a list shorter than the stored index.
    if (graphicIndex >= static_cast<int>(asset->sprites.size())) graphicIndex = 0;
    img->SetSprite(asset->sprites[static_cast<std::size_t>(graphicIndex)].Get());
    // The remainder is carried over to keep the average rate: at an interval of 0.2, an fTime of
    // 0.23 leaves 0.03.
    if (_hasSetSprite) fTime -= FrameInterval;
    ++graphicIndex;
    _hasSetSprite = true;
}

void DynamicGraphic::OnDestroy() {
    // A function still bound here was never handed its list. It has to be reported before
    // ClearSpriteAsset drops it.
    if (trigger::IsBound(onLoadedHandler)) Framework::UIEventUtil::LogErrorGOPath("DynamicGraphic.onLoadedHandler", &sceneObject());
    ClearSpriteAsset();
}

}  // namespace Kiv
