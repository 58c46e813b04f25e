/*
 * Turns a request for a named picture into a load that starts once the component has been enabled,
 * and into one notice when the picture is there. SetImage stores the name and the callback and
 * sets a dirty mark; TryLoad, called from there and from OnEnable, goes to the cache only when the
 * mark is set and the component was enabled. The cache answers through OnLoaded. Icons are placed
 * by their cache, while a downloaded picture gets a sprite made here, which Release takes down
 * again together with the listener and any waiting retry.
 */
#include "ui/widgets/ImageLoaders.h"

#include <utility>

#include "core/CLogger.h"
#include "core/SceneNodeUtil.h"
#include "core/StringUtil.h"
#include "core/UIEventUtil.h"
#include "engine/AssetStore.h"
#include "resources/DynImageCache.h"
#include "ui/widgets/TriggerCalls.h"
#include "ui/widgets/WidgetFinders.h"

namespace Framework {

namespace {

constexpr float kRetryDelay = 5.0f;
// Ties three calls together: the message registered in Awake, the Invoke after a failure and the
// CancelInvoke in Release must all use this name.
constexpr const char* kDelayLoad = "_DelayLoad";

bool Empty(const std::optional<std::string>& url) { return !url || url->empty(); }

// The image element of `self`'s object, looked up once and remembered.
engine::Image* LookUpImage(const engine::Component& self, engine::Ref<engine::Image>& image, bool& looked) {
    // The flag is kept apart from the handle so that a failed lookup is remembered too: an image
    // element added after the first call is not found.
    if (!looked) {
        image = engine::Ref<engine::Image>(self.GetComponent<engine::Image>());
        looked = true;
    }
    return image.Get();
}

}  // namespace

// ---- icon paths ----

engine::Image* IconImageLoader::image() { return LookUpImage(*this, m_image, imageLooked_); }

bool IconImageLoader::Accepts(const std::optional<std::string>& url) {
    // A repeated path is refused before anything is stored, so the callback passed with it is
    // dropped. ClearImage empties bgUrl, after which the same path is accepted again.
    return image() != nullptr && !Empty(url) && url != bgUrl;
}

void IconImageLoader::SetImage(const std::optional<std::string>& url, SizeCallback callback) {
    if (!Accepts(url)) return;
    bgUrl = url;
    // In place before TryLoad, so that even a completion arriving during that call finds it. A
    // request without a callback overwrites the one still waiting with null.
    onBGLoaded = std::move(callback);
    isDirty = true;
    TryLoad();
}

void IconImageLoader::SetImage(const std::optional<std::string>& url, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target) {
    if (!Accepts(url)) return;
    bgUrl = url;
    onBGLoadedHandler = std::move(fn);
    onBGLoadedHandlerTarget = std::move(target);
    isDirty = true;
    TryLoad();
}

void IconImageLoader::TryLoad() {
    // Of several requests made before the first enable only the last is loaded, as each overwrites
    // bgUrl and the mark is a single flag.
    if (!isDirty || !isEnableAllready) return;
    engine::Image* img = image();
    if (img == nullptr) return;
    // Cleared before the cache is called: a listener run inside that call may request another
    // picture, and its mark must not be wiped afterwards.
    isDirty = false;
    // The cache drops the element's pending completion when the element is given another path or
    // cleared; the handle keeps a completion from reaching a destroyed component all the same.
    engine::Ref<IconImageLoader> self(this);
    DynImageCache::Instance().SetImage(img, bgUrl, [self](float w, float h) {
        if (IconImageLoader* loader = self.Get()) loader->OnLoaded(w, h);
    });
}

void IconImageLoader::OnEnable() {
    // Stays set when the component is disabled later; only OnDestroy resets it. Requests after the
    // first enable therefore load at once.
    isEnableAllready = true;
    TryLoad();
}

void IconImageLoader::ApplyWrapMode() {
    engine::Image* img = image();
    engine::Sprite* sprite = img != nullptr ? img->sprite() : nullptr;
    if (sprite == nullptr) return;
    if (engine::Texture2D* texture = sprite->texture().Get()) texture->SetWrapMode(wrapMode);
}

void IconImageLoader::OnLoaded(float width, float height) {
    // Done before the listeners run, so they find the texture with its wrap mode set. It is
    // repeated for each picture because the mode lives on the texture.
    ApplyWrapMode();
    // Taken out before the calls, so that a listener may make the next request.
    if (SizeCallback callback = std::exchange(onBGLoaded, nullptr)) callback(width, height);
    lunex::LuaFunctionPtr fn = std::exchange(onBGLoadedHandler, nullptr);
    lunex::LuaTablePtr target = std::exchange(onBGLoadedHandlerTarget, nullptr);
    trigger::CallScript(Name(), fn, target, false, {lunex::Value(width), lunex::Value(height)});
}

void IconImageLoader::ClearImage() {
    if (engine::Image* img = image()) DynImageCache::Instance().ClearImage(img);
    isDirty = false;
    bgUrl.reset();
    onBGLoaded = nullptr;
    onBGLoadedHandler.reset();
    onBGLoadedHandlerTarget.reset();
}

void IconImageLoader::OnDestroy() {
    // Checked before ClearImage, which drops the listener. One still bound here has not been
    // called for its last request.
    if (trigger::IsBound(onBGLoadedHandler)) {
        UIEventUtil::LogErrorGOPath(std::string(Name()) + ".onBGLoadedHandler", &sceneObject());
    }
    ClearImage();
    isEnableAllready = false;
}

ImageBigBG* ImageBigBG::Get(engine::SceneObject* go) { return widgets::GetOrAdd<ImageBigBG>(go); }
ImageBigBG* ImageBigBG::GetFrom(engine::SceneObject* container, const std::optional<std::string>& path) {
    return widgets::GetOrAddUnder<ImageBigBG>(container, path);
}

void ImageBigBG::SetWrapMode(engine::TextureWrapMode mode) {
    wrapMode = mode;
    ApplyWrapMode();
}

ImageDynIcon* ImageDynIcon::Get(engine::SceneObject* go) { return widgets::GetOrAdd<ImageDynIcon>(go); }
ImageDynIcon* ImageDynIcon::GetFrom(engine::SceneObject* container, const std::optional<std::string>& path) {
    return widgets::GetOrAddUnder<ImageDynIcon>(container, path);
}

// ---- downloaded pictures ----

ImageWWW* ImageWWW::Get(engine::SceneObject* go) { return widgets::GetOrAdd<ImageWWW>(go); }

engine::Image* ImageWWW::image() { return LookUpImage(*this, m_image, imageLooked_); }

void ImageWWW::Awake() {
    RegisterMessage(kDelayLoad, [this](const std::string&) { DelayLoad(); });
}

WWWImageCache::LoadHandler ImageWWW::Handler() {
    // Identified by this component, so that the cache can find it again to remove it; the handle
    // keeps a late call from reaching a destroyed component.
    engine::Ref<ImageWWW> self(this);
    return WWWImageCache::LoadHandler(this, [self](const std::shared_ptr<WWWImageResource>& res) {
        if (ImageWWW* w = self.Get()) w->OnLoaded(res);
    });
}

void ImageWWW::SetImage(const std::optional<std::string>& url, Loaded callback) {
    if (image() == nullptr || Empty(url) || url == _bgUrl) return;
    // Comes before the new values are stored: Release needs the old URL to remove its listener,
    // and it also clears _bgUrl, _onBGLoaded and dirty.
    if (_resource) Release();
    _bgUrl = url;
    _onBGLoaded = std::move(callback);
    dirty = true;
    TryLoad();
}

void ImageWWW::OnEnable() {
    isEnableAllready = true;
    TryLoad();
}

void ImageWWW::TryLoad() {
    if (!dirty || !isEnableAllready) return;
    WWWImageCache* cache = WWWImageCache::Instance();
    if (cache == nullptr) {
        // The mark stays set on this path, so the next OnEnable tries the request again.
        CLogger::LogError("ImageWWW: no URL picture cache for " + _bgUrl.value_or(""));
        return;
    }
    dirty = false;
    _resource = cache->GetResource(*_bgUrl, Handler());
}

void ImageWWW::OnLoaded(const std::shared_ptr<WWWImageResource>& res) {
    if (!res->IsSuccess()) {
        // The callback and the URL are kept, so a later success still reports to the original
        // caller. Each failed answer schedules one more try.
        Invoke(kDelayLoad, kRetryDelay);
        return;
    }
    engine::Image* img = image();
    engine::Texture2D* texture = res->tex2D().Get();
    _resource = res;
    // Taken for a successful download only; its counterpart is the _resource->Release() call in
    // Release, which tests IsSuccess for that reason.
    res->Retain();
    if (img == nullptr || texture == nullptr) return;
    texture->SetWrapMode(wrapMode);
    const engine::Rect whole{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    if (auto sprite = engine::Sprite::Create(texture->GetName(), engine::Ref<engine::Texture2D>(texture), whole, {0, 0}, 100.0f)) {
        // The previous sprite is destroyed just before its handle is overwritten, as nothing else
        // here would find it again. If no sprite could be made, the image keeps what it shows.
        if (engine::Sprite* old = madeSprite_.Get()) SceneNodeUtil::Destroy(old);
        madeSprite_ = engine::AssetStore::Add(std::move(sprite));
        img->SetSprite(madeSprite_.Get());
    }
    img->SetEnabled(true);
    // Emptied before the call, so the callback can request the next picture and store a new
    // callback without losing it.
    if (Loaded callback = std::exchange(_onBGLoaded, nullptr)) callback();
}

void ImageWWW::DelayLoad() {
    const std::string url = _bgUrl.value_or("");
    CLogger::LogError("注意：[这是警告] ImageWWW GetResource _DelayLoad ======url===== " + url);
    WWWImageCache* cache = WWWImageCache::Instance();
    if (cache == nullptr || url.empty()) return;
    // Asks the cache directly instead of going through TryLoad, because the dirty mark was already
    // cleared by the first attempt.
    _resource = cache->GetResource(url, Handler());
}

void ImageWWW::Release() {
    if (engine::Image* img = image()) {
        if (_resource && _resource->IsSuccess()) {
            // Only the sprite made here is destroyed: a sprite someone else put into either slot
            // belongs to them.
            if (engine::Sprite* made = madeSprite_.Get()) SceneNodeUtil::Destroy(made);
            madeSprite_.Reset();
            img->SetOverrideSprite(nullptr);
            img->SetSprite(nullptr);
            _resource->Release();
            _resource.reset();
        }
        // Also done when the download has not finished, so that its completion is no longer
        // delivered here. It has to precede the reset of _bgUrl, the key the listener is stored
        // under.
        if (!Empty(_bgUrl) && WWWImageCache::Exists()) WWWImageCache::Instance()->RemoveListener(*_bgUrl, Handler());
    }
    _bgUrl.reset();
    dirty = false;
    _onBGLoaded = nullptr;
    // Without this a retry scheduled for the released picture would still fire, and could ask
    // again for whatever URL is set by then.
    CancelInvoke(kDelayLoad);
}

void ImageWWW::ClearImage() { Release(); }

void ImageWWW::OnDestroy() {
    // Has to come before Release, which empties the callback. One that is still stored belongs to
    // a picture that did not finish loading.
    if (_onBGLoaded) UIEventUtil::LogErrorGOPath("ImageWWW.onBGLoaded", &sceneObject());
    Release();
    isEnableAllready = false;
}

}  // namespace Framework
