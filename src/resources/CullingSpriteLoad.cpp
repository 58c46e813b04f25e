/*
 * Holds one icon request for the CullingSprite on the same object until the component has been
 * enabled, then hands it to CullingSpriteCache. SetImage stores the request and marks it dirty,
 * and both SetImage and OnEnable call TryLoad, so whichever comes last starts the load. The cache
 * answers through OnResourceLoaded, which passes the size to the stored callbacks.
 */
#include "resources/CullingSpriteLoad.h"

#include <utility>

#include "core/SceneNodeUtil.h"
#include "core/UIEventUtil.h"
#include "lunex/Stack.h"
#include "resources/CullingSpriteCache.h"

CullingSpriteLoad* CullingSpriteLoad::GetFrom(engine::SceneObject* container, const std::optional<std::string>& offspringPath) {
    engine::SceneObject* go = Framework::SceneNodeUtil::FindOffspring(container, offspringPath);
    return go != nullptr ? Get(go) : nullptr;
}

CullingSpriteLoad* CullingSpriteLoad::Get(engine::SceneObject* go) {
    return Framework::SceneNodeUtil::AddComponentOnce<CullingSpriteLoad>(go);
}

CullingSprite* CullingSpriteLoad::cullingSprite() {
    // Looked up again only while there is none (one may be added later).
    if (!m_cullingImage) m_cullingImage = engine::Ref<CullingSprite>(sceneObject().GetComponent<CullingSprite>());
    return m_cullingImage.Get();
}

bool CullingSpriteLoad::Prepare(const std::optional<std::string>& url, engine::Vector2 center, float fScale) {
    CullingSprite* graphic = cullingSprite();
    // A repeated url is refused as a whole: its centre, scale and callback are ignored too.
    // ClearImage forgets the url, after which the same one is accepted again.
    if (graphic == nullptr || !url || url->empty() || url == bgUrl_) return false;
    bgUrl_ = url;
    graphic->SetCenter(center);
    graphic->SetScale(fScale);
    return true;
}

void CullingSpriteLoad::SetImage(const std::optional<std::string>& url, SizeCallback onBGLoaded, engine::Vector2 center,
                                 float fScale) {
    if (!Prepare(url, center, fScale)) return;
    onBGLoaded_ = std::move(onBGLoaded);
    isDirty_ = true;
    TryLoad();
}

void CullingSpriteLoad::SetImage(const std::optional<std::string>& url, lunex::LuaFunctionPtr onBGLoaded,
                                 lunex::LuaTablePtr onBGLoadedTarget, engine::Vector2 center, float fScale) {
    if (!Prepare(url, center, fScale)) return;
    // Only this form's callback is replaced; one stored by the other form stays and is called as
    // well.
    onBGLoadedHandler_ = std::move(onBGLoaded);
    onBGLoadedHandlerTarget_ = std::move(onBGLoadedTarget);
    isDirty_ = true;
    TryLoad();
}

void CullingSpriteLoad::TryLoad() {
    if (!isDirty_ || !isEnableAllready_) return;
    // Dropped before the request goes out, so a later OnEnable does not ask for the same picture
    // again.
    isDirty_ = false;
    CullingSprite* graphic = cullingSprite();
    if (graphic == nullptr) return;
    // Through a handle: the cache may hold the callback after this component is gone.
    engine::Ref<CullingSpriteLoad> self(this);
    CullingSpriteCache::Instance().SetImage(graphic, bgUrl_, [self](float w, float h) {
        if (CullingSpriteLoad* load = self.Get()) load->OnResourceLoaded(w, h);
    });
}

void CullingSpriteLoad::SetMaterial(engine::Material* material) {
    if (CullingSprite* graphic = cullingSprite()) graphic->SetMaterial(material);
}

engine::Material* CullingSpriteLoad::GetMaterial() {
    CullingSprite* graphic = cullingSprite();
    return graphic != nullptr ? graphic->material() : nullptr;
}

engine::Sprite* CullingSpriteLoad::GetSprite() {
    CullingSprite* graphic = cullingSprite();
    return graphic != nullptr ? graphic->sprite() : nullptr;
}

void CullingSpriteLoad::ClearImage() {
    // Uses the graphic already found rather than looking one up: without an earlier lookup this
    // component has put nothing in the cache.
    if (CullingSprite* graphic = m_cullingImage.Get(); graphic != nullptr && !graphic->IsDestroyed()) {
        CullingSpriteCache::Instance().ClearCullingSprite(graphic);
    }
    isDirty_ = false;
    bgUrl_.reset();
    onBGLoaded_ = nullptr;
    onBGLoadedHandler_ = nullptr;
    onBGLoadedHandlerTarget_ = nullptr;
}

void CullingSpriteLoad::OnResourceLoaded(float width, float height) {
    if (onBGLoaded_) {
        // The callback is moved out and its member emptied before the call, so it may call
        // SetImage or ClearImage on this component without running twice or having a newly stored
        // callback wiped afterwards. The explicit null is needed because a moved-from
        // std::function has an unspecified state.
        SizeCallback callback = std::move(onBGLoaded_);
        onBGLoaded_ = nullptr;
        callback(width, height);
    }
    if (onBGLoadedHandler_) {
        lunex::LuaFunctionPtr fn = std::move(onBGLoadedHandler_);
        lunex::LuaTablePtr target = std::move(onBGLoadedHandlerTarget_);
        onBGLoadedHandler_ = nullptr;
        onBGLoadedHandlerTarget_ = nullptr;
        // With a table the function is called like a method, the table coming first; otherwise it
        // gets just the two sizes.
        if (target) {
            fn->Invoke<void>(target, width, height);
        } else {
            fn->Invoke<void>(width, height);
        }
    }
}

void CullingSpriteLoad::OnEnable() {
    // Stays set when the component is disabled later, so from the first enable on SetImage loads
    // at once.
    isEnableAllready_ = true;
    TryLoad();
}

void CullingSpriteLoad::OnDestroy() {
    // Must come before ClearImage, which drops the handler. One still held here was never told a
    // size.
    if (onBGLoadedHandler_) Framework::UIEventUtil::LogErrorGOPath("CullingSpriteLoad.onBGLoaded", &sceneObject());
    ClearImage();
    isEnableAllready_ = false;
}
