/*
 * Runs queued fetches as routines, each a small state machine that is stepped until it waits for
 * the next frame or ends. RequestAsset queues a resource, LoadNext starts a BundleFetchRoutine
 * while a slot is free, and the routine picks its download method once, at the start. A bundle web
 * request that uses up its attempts goes on as a plain download. The resource's error text carries
 * the outcome: Finish takes an empty text as success and passes the result to OnLoadDone, which
 * frees the slot, reports and starts the next fetch. Enough distinct failing addresses switch the
 * settings to one plain download at a time.
 */
#include "resources/BundleBinaryLoader.h"

#include <charconv>

#include "core/CLogger.h"
#include "resources/AssetBundleDependency.h"
#include "resources/ResourceCache.h"
#include "startup/OSDef.h"

namespace Framework {

namespace {

// Capitalised words for the log lines.
const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// Shortest text that reads back as the same double, so a float argument shows its widened value:
// 0.5f gives "0.5", but 0.1f gives "0.10000000149011612". The longest such text has 24 characters,
// well within the buffer.
std::string Num(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
std::string Num(int v) { return std::to_string(v); }

// "{0} of {1}" with the texts in order.
std::string Fmt(std::string_view pattern, std::initializer_list<std::string> args) {
    // The pattern is walked once and inserted texts are not scanned again, so braces inside a path
    // or an already formatted message stay as they are. EventLine relies on this when it passes a
    // finished message as an argument.
    std::vector<std::string> a(args);
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{') {
            const auto close = pattern.find('}', i);
            if (close != std::string_view::npos) {
                const auto index = std::string(pattern.substr(i + 1, close - i - 1));
                std::size_t n = 0;
                const auto [p, ec] = std::from_chars(index.data(), index.data() + index.size(), n);
                // Only a pure number below the argument count is replaced. With two arguments
                // "{1}" becomes the second text, while "{7}", "{x}" and "{}" are copied as they
                // stand, as is a brace that is never closed.
                if (ec == std::errc() && p == index.data() + index.size() && n < a.size()) {
                    out += a[n];
                    // The loop's own ++i then steps past the closing brace.
                    i = close;
                    continue;
                }
            }
        }
        out += pattern[i];
    }
    return out;
}

// Placeholders in these texts are positions in the argument lists that Step passes, and the order
// differs between texts: {1} is the poll count here and in kPlainMissing, but the attempt count in
// kPlainDone. Renumber a text and its call together.
constexpr std::string_view kPlainSlow =
    "vantor2017 的bug=====new WWW 等待{0} * {1}帧 还未完毕，只能继续等待=======[这个是警告]，当前次数={2}最多次数={3}当前异常时进度={4}当前isDone={5}|||||=====";
constexpr std::string_view kPlainMissing =
    "<color=red>vantor2017 的bug=====new WWW Failed to decompress data Exception 类型={0} ====， 等待{1}帧，打断重new，当前次数={2}最多次数={3}当前异常时进度={4}|||||=====</color>";
constexpr std::string_view kPlainDone =
    "<color=green>vantor2017 的new WWW ===完毕=== 当前等待{0}帧，当前次数={1}最多次数={2}当前进度={3}|||||=====</color>";
constexpr std::string_view kPlainGiveUp = "vantor2017 的bug=====new WWW 多次重试new 也超时，或者失败==={0}=={1}=====";
constexpr std::string_view kWebSlow =
    "vantor2017 的bug=====yield www.Send 等待{0} * {1}帧 还未完毕，只能继续等待=======[这个是警告]，当前次数={2}最多次数={3}当前异常时进度={4}当前isDone={5}|||||=====";
constexpr std::string_view kWebTimeout =
    "<color=red>vantor2017 的bug=====VantorWebRequest yield www.Send 超时增加1个重试次数===当前{0}==总的{1}=====</color>";
constexpr std::string_view kWebNoBundle =
    "<color=red>vantor2017 的bug=====VantorWebRequest yield www.Send ==== www.downloadHandler == null 怀疑资源损坏， 等待{0}帧，打断重new，当前次数={1}最多次数={2}当前异常时进度={3}|||||=====</color>";
constexpr std::string_view kWebDone =
    "<color=yellow>vantor2017 的VantorWebRequest yield www.Send ===完毕=== 当前等待{0}帧，当前次数={1}最多次数={2}当前进度={3}|||||=====</color>";
constexpr std::string_view kWebGiveUp =
    "vantor2017 的bug===== VantorWebRequest yield www.Send  多次重试 也超时，或者失败，立即走 new WWW 方式==={0}=={1}=====";
constexpr std::string_view kSafeMode =
    "###########vantor2017 的bug=====VantorWebRequest===== 错误次数去到上限 [30] 个资源出现异常，直接全部资源走new WWW，直接控制1个线程加载，防止有问题======";

// Whether a finished plain download holds what the resource's type needs.
bool HasContent(int type, WebDownload& d) {
    // Only the listed types have a content test; for any other type, a download that ended without
    // an error counts as complete.
    switch (type) {
        case ResourceType::ASSET_BUNDLE:
            return static_cast<bool>(d.assetBundle());
        case ResourceType::BYTES:
            return !d.bytes().empty();
        case ResourceType::TEXT:
            return !d.text().empty();
        case ResourceType::TEXTURE:
            return static_cast<bool>(d.texture());
        case ResourceType::AUDIO_CLIP:
            return static_cast<bool>(d.audioClip());
        default:
            return true;
    }
}

}  // namespace

// One fetch: LoadAsync with the chosen method, its attempts and its polls.
class BundleFetchRoutine : public engine::Routine {
public:
    // The reference on the resource was already taken by RequestAsset; the shared pointer here
    // only keeps the object alive until the routine goes.
    BundleFetchRoutine(BundleBinaryLoader& loader, std::shared_ptr<Resource> res) : loader_(&loader), res_(std::move(res)) {}

    engine::Wait Step() override {
        using engine::Wait;
        Resource& r = *res_;
        BundleBinaryLoader& L = *loader_;
        // Leaving the switch with break runs the new stage at once, within the same step; only a
        // return gives control back. A failed attempt and the start of the next one therefore
        // share a frame.
        for (;;) {
            switch (stage_) {
                case Stage::Begin: {
                    // Takes the slot that HasIdleLoader counts. OnLoadDone gives it back, so each
                    // path that ends the fetch must go through Finish.
                    ++L.concurCount_;
                    path_ = ResourceCache::Instance().FetchPathFor(r);
                    required_ = ResourceCache::Instance().RequiredBundleHash(r);
                    const bool bundle = r.ResType() == ResourceType::ASSET_BUNDLE;
                    // The web request wins when both switches are on, and resources other than
                    // bundles take the plain download whatever the switches say. The choice is
                    // made once, so a later change of the switches leaves a running fetch on its
                    // method.
                    if (bundle && BundleBinaryLoader::USE_VANTOR_WEB_REQ) {
                        stage_ = Stage::WebStart;
                    } else if (bundle && BundleBinaryLoader::USE_VANTOR_WWW_LOADFROMCACHE) {
                        stage_ = Stage::CacheStart;
                    } else {
                        stage_ = Stage::PlainStart;
                    }
                    break;
                }

                // Plain download.
                case Stage::PlainStart:
                    // The limit is tested only before a new download, never during one. A download
                    // that has already cost five slow periods can thus still succeed, but if it
                    // then fails no other follows.
                    if (attempts_ >= L.timeouttryloadCount) {
                        L.LogLoadErrorEvent(r, Fmt(kPlainGiveUp, {Num(attempts_), Num(L.timeouttryloadCount)}));
                        // Keeps the last real download error if there was one. Attempts that
                        // merely lacked content set no text, and without this one Finish would
                        // take the fetch for a success.
                        if (r.ErrorText().empty()) r.SetErrorText("Load resource [" + path_ + "] failed");
                        return Finish();
                    }
                    download_ = IBundleWebLayer::Current().StartDownload(path_);
                    // Set before the first poll, so the requirement is in place when the content
                    // is first asked for.
                    if (required_) download_->content().RequireBundleHash(*required_);
                    polls_ = 0;
                    stage_ = Stage::PlainPoll;
                    [[fallthrough]];
                case Stage::PlainPoll: {
                    WebDownload& d = *download_;
                    // Both conditions must hold before the error or the content is looked at.
                    if (!(d.isDone() && d.progress() == 1.0f)) {
                        // With the defaults, 1600 polls cost two attempts. If that download then
                        // fails, attempts_ becomes 3 and two more downloads are left before the
                        // limit of 5.
                        if (++polls_ >= L.timeoutwaitSendFrameCount) {
                            // A plain download is never abandoned for slowness; it only costs an attempt.
                            L.LogLoadErrorEvent(r, Fmt(kPlainSlow, {Num(attempts_), Num(polls_), Num(attempts_),
                                                                    Num(L.timeouttryloadCount), Num(d.progress()),
                                                                    TrueFalse(d.isDone())}));
                            polls_ = 0;
                            ++attempts_;
                        }
                        return Wait::NextFrame();
                    }
                    if (!d.error().empty()) {
                        r.SetErrorText(d.error());
                        CLogger::LogError("vantor2017 的bug=====new WWW Failed ==，重new，== Load resource [" + path_ +
                                          "] failed,errorMsg=" + r.ErrorText());
                    } else if (!HasContent(r.ResType(), d)) {
                        Refused(d.content().decodeError());
                        L.LogLoadEvent(r, Fmt(kPlainMissing, {Num(r.ResType()), Num(polls_), Num(attempts_),
                                                              Num(L.timeouttryloadCount), Num(d.progress())}));
                    } else {
                        L.LogLoadEvent(r, Fmt(kPlainDone, {Num(polls_), Num(attempts_), Num(L.timeouttryloadCount),
                                                           Num(d.progress())}));
                        // Clears what earlier attempts left behind, including those of the web
                        // request, because Finish judges the fetch by this text.
                        r.SetErrorText("");
                        r.SetWWWAsset(d);
                        // The payload must be handed over before this, since d refers to the
                        // object that is disposed of here.
                        DropDownload();
                        return Finish();
                    }
                    polls_ = 0;
                    ++attempts_;
                    DropDownload();
                    stage_ = Stage::PlainStart;
                    break;
                }

                // Bundle web request.
                case Stage::WebStart:
                    // Web attempts used up: the plain download starts with a fresh count, so with
                    // the defaults a bundle can get five web requests and then five plain
                    // downloads.
                    if (attempts_ >= L.timeouttryloadCountForVantorWebRequest) {
                        L.LogLoadErrorEvent(r, Fmt(kWebGiveUp, {Num(attempts_), Num(L.timeouttryloadCountForVantorWebRequest)}));
                        attempts_ = 0;
                        stage_ = Stage::PlainStart;
                        break;
                    }
                    request_ = L.getVantorWebRequest(r.RealPath(), path_);
                    // The requirement goes in before the request is sent.
                    if (required_) request_->downloadHandler().content().RequireBundleHash(*required_);
                    request_->SendWebRequest();
                    polls_ = 0;
                    stage_ = Stage::WebPoll;
                    [[fallthrough]];
                case Stage::WebPoll: {
                    BundleWebRequest& q = *request_;
                    if (!(q.isDone() && q.downloadProgress() == 1.0f)) {
                        if (++polls_ >= L.timeoutwaitSendFrameCountForVantorWebRequest) {
                            L.LogLoadErrorEvent(r, Fmt(kWebSlow, {Num(attempts_), Num(polls_), Num(attempts_),
                                                                  Num(L.timeouttryloadCountForVantorWebRequest),
                                                                  Num(q.downloadProgress()), TrueFalse(q.isDone())}));
                            polls_ = 0;
                            ++attempts_;
                            // Outside iOS the 500th poll aborts the request and the next attempt
                            // starts in the same step. On iOS the request keeps running: the
                            // period costs an attempt, but the limit is not looked at until the
                            // request has ended.
                            if (OSDef::RunOS != OSDef::IOS) {
                                L.LogLoadEvent(r, Fmt(kWebTimeout, {Num(attempts_ - 1),
                                                                    Num(L.timeouttryloadCountForVantorWebRequest)}));
                                q.Abort();
                                DropRequest();
                                stage_ = Stage::WebStart;
                                break;
                            }
                        }
                        return Wait::NextFrame();
                    }
                    std::string error = q.error();
                    if (error.empty() && q.isNetworkError()) error = "isNetworkError";
                    if (!error.empty()) {
                        r.SetErrorText(error);
                        CLogger::LogError("vantor2017 的bug=====VantorWebRequest Failed ==，重send，====  Load resource [" +
                                          path_ + "] failed,errorMsg=" + r.ErrorText());
                    } else if (auto bundle = q.downloadHandler().assetBundle()) {
                        L.LogLoadEvent(r, Fmt(kWebDone, {Num(polls_), Num(attempts_),
                                                         Num(L.timeouttryloadCountForVantorWebRequest),
                                                         Num(q.downloadProgress())}));
                        r.SetErrorText("");
                        // The bundle is handed to the resource before the request that delivered
                        // it is disposed of.
                        r.SetAssetBundle(bundle);
                        DropRequest();
                        return Finish();
                    } else {
                        Refused(q.downloadHandler().content().decodeError());
                        L.LogLoadEvent(r, Fmt(kWebNoBundle, {Num(polls_), Num(attempts_),
                                                             Num(L.timeouttryloadCountForVantorWebRequest),
                                                             Num(q.downloadProgress())}));
                    }
                    polls_ = 0;
                    ++attempts_;
                    DropRequest();
                    stage_ = Stage::WebStart;
                    break;
                }

                // Cache-or-download: one attempt, no time-out.
                case Stage::CacheStart:
                    // This method has no way back to another stage: whatever the first result is,
                    // it ends the fetch.
                    download_ = IBundleWebLayer::Current().LoadFromCacheOrDownload(path_, 0, 0);
                    if (required_) download_->content().RequireBundleHash(*required_);
                    stage_ = Stage::CachePoll;
                    [[fallthrough]];
                case Stage::CachePoll: {
                    WebDownload& d = *download_;
                    // Completion alone decides here; progress is not looked at and polls are not
                    // counted.
                    if (!d.isDone()) return Wait::NextFrame();
                    if (!d.error().empty()) {
                        r.SetErrorText(d.error());
                        CLogger::LogError("Load resource [" + path_ + "] failed,errorMsg=" + r.ErrorText());
                    } else if (auto bundle = d.assetBundle()) {
                        r.SetAssetBundle(bundle);
                    } else {
                        // No bundle came: a failure, not a success without payload.
                        Refused(d.content().decodeError());
                        r.SetErrorText("Load resource [" + path_ + "] failed");
                        CLogger::LogError(r.ErrorText());
                    }
                    DropDownload();
                    return Finish();
                }

                // A step after the end does nothing more, so the slot and the reference are not
                // given back twice.
                case Stage::Done:
                    return Wait::Done();
            }
        }
    }

private:
    enum class Stage { Begin, PlainStart, PlainPoll, WebStart, WebPoll, CacheStart, CachePoll, Done };

    // A bundle from a server that is not the one the manifest names is refused; the reason goes
    // to the log, the attempt counts as one without content.
    void Refused(const std::string& why) {
        if (required_ && !why.empty()) CLogger::LogError("Load resource [" + path_ + "] refused: " + why);
    }
    // Does nothing when no download is held. References into the download must not be used
    // afterwards.
    void DropDownload() {
        if (download_) download_->Dispose();
        download_.reset();
    }
    void DropRequest() {
        if (request_) request_->Dispose();
        request_.reset();
    }
    engine::Wait Finish() {
        // Set before OnLoadDone, which runs the callback and may start other fetches.
        stage_ = Stage::Done;
        const bool ok = res_->ErrorText().empty();
        // Recorded before OnLoadDone, so when this failure triggers safe mode, the fetch that
        // OnLoadDone starts next already sees the changed settings. A web request that failed but
        // was rescued by the plain download is not recorded.
        if (!ok) loader_->settimeoutorerrorAssetDic(path_);
        loader_->OnLoadDone(res_, ok);
        return engine::Wait::Done();
    }

    BundleBinaryLoader* loader_;  // the component the routine runs on: it outlives the routine
    std::shared_ptr<Resource> res_;
    Stage stage_ = Stage::Begin;
    std::string path_;
    // Empty when no hash is demanded for this resource; the downloads are then started without a
    // requirement.
    std::optional<engine::Hash128> required_;
    // Attempts of the current method that failed or ran over the poll limit; set back to 0 when
    // the web request gives way to the plain download.
    int attempts_ = 0;
    // Polls since the attempt began or since the last slow period was counted.
    int polls_ = 0;
    std::shared_ptr<WebDownload> download_;
    std::shared_ptr<BundleWebRequest> request_;
};

void BundleBinaryLoader::RequestAsset(const std::shared_ptr<Resource>& res) {
    if (!res) return;
    // Paired with the Release in OnLoadDone. The same resource requested twice is queued twice,
    // each entry with its own reference.
    res->Retain();
    waitLoadQueue_.push_back(res);
    LoadNext();
}

void BundleBinaryLoader::LoadNext() {
    // Fetches start in the order they were requested. MAX_CONCUR_COUNT is read afresh each round,
    // so a changed limit applies to the next start and stops no running fetch.
    while (HasIdleLoader() && !waitLoadQueue_.empty()) {
        auto res = waitLoadQueue_.front();
        waitLoadQueue_.pop_front();
        const int before = concurCount_;
        StartRoutine(std::make_unique<BundleFetchRoutine>(*this, res));
        // A routine that could not start (inactive object) must not spin this loop; the fetch
        // waits for the next chance.
        if (concurCount_ == before) {
            waitLoadQueue_.push_front(res);
            break;
        }
    }
}

void BundleBinaryLoader::OnLoadBegin(const std::shared_ptr<Resource>&) { ++concurCount_; }

void BundleBinaryLoader::OnLoadDone(const std::shared_ptr<Resource>& res, bool isSuccess) {
    // Lowered first, so that the callback and LoadNext already see the free slot; a RequestAsset
    // made inside the callback can start its fetch at once.
    if (--concurCount_ < 0) CLogger::LogError("The count of download concurrence instances < 0!");
    res->Release();
    if (onResAssetLoaded_) onResAssetLoaded_(res, isSuccess);
    LoadNext();
}

std::shared_ptr<BundleWebRequest> BundleBinaryLoader::getVantorWebRequest(const std::string& resPath,
                                                                          const std::string& fullPath) {
    std::string name = AssetBundleDependency::GetAssetBundleNameByAssetPath(resPath);
    engine::Hash128 hash;
    // The manifest lists names with their dots, so the hash is looked up before the dots are
    // replaced. For "ui/main" the lookup uses "ui/main.data" and the cache key becomes
    // "ui/main_data". With the cache off or no hash found, the request goes out without a key.
    if (supportVantorCachingSystem_ && AssetBundleDependency::Instance().GetAssetBundleHash128(name, hash)) {
        for (char& c : name) {
            if (c == '.') c = '_';
        }
        return std::make_shared<BundleWebRequest>(fullPath, BundleCacheKey{name, hash}, 0);
    }
    return std::make_shared<BundleWebRequest>(fullPath, std::nullopt, 0);
}

void BundleBinaryLoader::settimeoutorerrorAssetDic(const std::string& fullPath) {
    // An address counts once, however often its fetch fails.
    if (!timeoutorerrorAssetDic_.insert(fullPath).second) return;
    // Tested for equality, so the switch happens once: nothing at 29 addresses, the change at the
    // 30th, nothing again at the 31st.
    if (static_cast<int>(timeoutorerrorAssetDic_.size()) != kSafeModeThreshold) return;
    // Fetches already running go on. If four run when the switch comes, the failing one leaves
    // three, and nothing new starts until those have ended too.
    MAX_CONCUR_COUNT = 1;
    USE_VANTOR_WEB_REQ = false;
    USE_VANTOR_WWW_LOADFROMCACHE = false;
    supportVantorCachingSystem_ = false;
    ResourceCache::Instance().EnableVantorCachingCompression(false);
    ResourceCache::Instance().SetAssetAsynPreloaderMaxLoadingCount(1);
    CLogger::LogError(std::string(kSafeMode));
}

namespace {
// One line with the event text first and the resource's state at that moment behind it, shared by
// both log methods.
std::string EventLine(const Resource& res, const std::string& eventName) {
    return Fmt("{0} -> path:{1} isPreload:{2} refCount:{3} isDone:{4} isDestroy:{5} hasAb:{6} abUnload:{7}",
               {eventName, res.RealPath(), TrueFalse(res.NeedPreLoad()), Num(res.RefCount()), TrueFalse(res.IsDone()),
                TrueFalse(res.IsDestroy()), TrueFalse(static_cast<bool>(res.assetBundle())),
                TrueFalse(res.bytesUnloaded())});
}
}  // namespace

void BundleBinaryLoader::LogLoadEvent(const Resource& res, const std::string& eventName) const {
    // The state line is built only when logging is on; the event text was already formatted by the
    // caller.
    if (CLogger::enableLog.load()) CLogger::Log(EventLine(res, eventName));
}

void BundleBinaryLoader::LogLoadErrorEvent(const Resource& res, const std::string& eventName) const {
    // Does not ask enableLog, unlike LogLoadEvent.
    CLogger::LogError(EventLine(res, eventName));
}

// Touches the statics only; an existing loader keeps its queue, its cache switch and its recorded
// failing addresses.
void BundleBinaryLoader::ResetStatics() {
    MAX_CONCUR_COUNT = 1;
    USE_VANTOR_WEB_REQ = false;
    USE_VANTOR_WWW_LOADFROMCACHE = false;
}

}  // namespace Framework
