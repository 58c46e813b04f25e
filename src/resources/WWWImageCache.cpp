/*
 * Fetches pictures by URL and shares one resource among all who ask for the same one. GetResource
 * creates the resource and queues it, LoadNext moves it from the queue into a free slot, and
 * StartDownload polls the request from a routine, once per frame. However a download ends, it goes
 * through finish to OnLoadDone, which frees the slot, calls the handlers and starts the next in
 * line. The map, the queue, the loading set and the slot count must change together, because a
 * download can end inside the very call that started it.
 */
#include "resources/WWWImageCache.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <sstream>

#include "core/CLogger.h"
#include "core/StringUtil.h"
#include "engine/AssetStore.h"
#include "engine/Routine.h"
#include "engine/WebRequest.h"
#include "resources/GifDecoder.h"

namespace Framework {

namespace {

std::string Lower(std::string text) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string ProgressText(float progress) {
    std::ostringstream out;
    out << progress;
    return out.str();
}

}  // namespace

// One running download: the request and the frames it has been waited for.
struct WWWImageCache::Download {
    std::shared_ptr<WWWImageResource> res;
    // Null until the routine's first step creates it, and null again after the download has ended.
    std::shared_ptr<engine::WebRequest> request;
    int waitFrames = 0;
    // Tells StartDownload that the routine has already finished the job, so that it isn't finished
    // a second time.
    bool ended = false;
};

std::shared_ptr<WWWImageResource> WWWImageCache::GetResource(const std::string& url, std::optional<LoadHandler> onComplete) {
    if (StringUtil::IsEmpty(url)) CLogger::LogError("[url=" + url + "], www image path is empty!");
    if (auto it = imgResources_.find(url); it != imgResources_.end()) {
        // A copy, not a reference into the map: the handler may destroy the resource and so erase
        // its entry, and the pointer is still returned afterwards.
        const auto res = it->second;
        if (res->IsDone()) {
            if (onComplete) (*onComplete)(res);
        } else if (onComplete) {
            AddListener(res, *onComplete);
        }
        return res;
    }
    auto res = std::make_shared<WWWImageResource>(url);
    imgResources_[url] = res;
    // The cache's own reference. LoadResource adds a second for the download, and OnLoadDone gives
    // that one back.
    res->Retain();
    // Must come before LoadResource: if the routine can't start, the download fails inside that
    // call, and a handler added later would never be called.
    if (onComplete) AddListener(res, *onComplete);
    LoadResource(res);
    return res;
}

void WWWImageCache::AddListener(const std::shared_ptr<WWWImageResource>& res, const LoadHandler& onComplete) {
    completeHandlers_[res].push_back(onComplete);
}

void WWWImageCache::RemoveListener(const std::string& url, const LoadHandler& onComplete) {
    if (url.empty()) return;
    const auto it = imgResources_.find(url);
    if (it == imgResources_.end()) return;
    const auto handlers = completeHandlers_.find(it->second);
    if (handlers == completeHandlers_.end()) return;
    auto& list = handlers->second;
    // A handler added twice needs two calls to go away, as one call erases one entry.
    if (const auto h = std::find(list.begin(), list.end(), onComplete); h != list.end()) list.erase(h);
}

bool WWWImageCache::IsQueued(const std::shared_ptr<WWWImageResource>& res) const {
    return std::find(waitLoadQueue_.begin(), waitLoadQueue_.end(), res) != waitLoadQueue_.end();
}

void WWWImageCache::LoadResource(const std::shared_ptr<WWWImageResource>& res) {
    // Without this test a second call would take another count and queue the same download twice.
    if (IsLoading(res) || IsQueued(res)) return;
    res->Retain();
    waitLoadQueue_.push_back(res);
    LoadNext();
}

void WWWImageCache::LoadNext() {
    // Both conditions are read again each round, since StartDownload may end at once and re-enter
    // LoadNext through OnLoadDone. With a limit of 3 and five requests, three start and two wait
    // for a slot.
    while (HasIdleLoader() && !waitLoadQueue_.empty()) {
        auto res = waitLoadQueue_.front();
        waitLoadQueue_.pop_front();
        // The slot is booked before the start, because a download that fails at once already gives
        // it back within StartDownload.
        loadingDict_.insert(res);
        OnLoadBegin(res);
        StartDownload(res);
    }
}

void WWWImageCache::StartDownload(const std::shared_ptr<WWWImageResource>& res) {
    auto job = std::make_shared<Download>();
    job->res = res;
    // Ends the download once; a handler run from here may start the next one.
    auto finish = [this, job](std::string error, engine::Ref<engine::Texture2D> texture) {
        job->ended = true;
        // From here on nothing may read the request, so the steps below copy its error text before
        // they call finish.
        if (job->request) job->request.reset();
        // Texture and error text are set before OnLoadDone, whose handlers read them from the
        // resource. An empty error text is what counts as success.
        if (texture) job->res->SetTexture(texture);
        job->res->SetErrorText(std::move(error));
        OnLoadDone(job->res, job->res->ErrorText().empty());
    };
    // The first step sends the request, later steps poll it, and the last one decodes the answer.
    auto step = [this, job, finish]() -> engine::Wait {
        const std::string& url = job->res->url();
        if (!job->request) {
            try {
                job->request = engine::WebRequest::Get(url);
                job->request->SendWebRequest();
            } catch (const std::exception& e) {
                const std::string error = e.what();
                CLogger::LogError("Load www image [" + url + "] failed === error ===" + error);
                finish(error, nullptr);
                return engine::Wait::Done();
            }
            return engine::Wait::NextFrame();
        }
        const auto& req = *job->request;
        if (!(req.isDone() && req.downloadProgress() == 1.0f)) {
            // Only warns and goes on waiting: at the default of 1000 the message comes on the
            // 1000th waiting frame, the count restarts, and the next comes on the 2000th.
            if (++job->waitFrames >= timeoutwaitSendFrameCount) {
                CLogger::LogError("注意：WWWImage new WWW 等待" + std::to_string(job->waitFrames) +
                                  "帧 还未完毕，不排除网络原因，只能继续等待=======[这个是警告]，当前进度=" +
                                  ProgressText(req.downloadProgress()) + "|||||=====");
                job->waitFrames = 0;
            }
            return engine::Wait::NextFrame();
        }
        if (req.result() != engine::WebRequest::Result::Success || !req.error().empty()) {
            // The substitute text matters: a failed request with an empty error would otherwise
            // pass for a success in finish.
            const std::string error = req.error().empty() ? std::string("request failed") : req.error();
            CLogger::LogError("Load www image [" + url + "] failed === error ===" + error);
            finish(error, nullptr);
            return engine::Wait::Done();
        }
        const std::string& body = req.data();
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
        engine::Ref<engine::Texture2D> texture;
        std::string error;
        // The answer's Content-Type decides, not the URL's ending; lower-casing lets "image/GIF"
        // match too.
        if (Lower(req.GetResponseHeader("Content-Type")).find("gif") != std::string::npos) {
            texture = GifDecoder::FirstFrame(bytes);
            if (!texture) error = "Load www image [" + url + "] failed : Gif texture get error.";
        } else {
            auto tex = std::make_unique<engine::Texture2D>();
            std::string decodeError;
            if (tex->LoadImage(bytes, &decodeError)) {
                texture = engine::AssetStore::Add(std::move(tex));
            } else {
                // An answer that is no picture is a failure, not an empty success.
                error = "Load www image [" + url + "] failed : " + decodeError;
            }
        }
        if (texture) texture->SetName(url);
        if (!error.empty()) CLogger::LogError(error);
        finish(std::move(error), texture);
        return engine::Wait::Done();
    };
    const engine::RoutineHandle handle = StartRoutine(step);
    if (!handle && !job->ended) {
        // The routine could not run (the cache's object is inactive): the download fails now
        // rather than holding its slot for ever.
        const std::string error = "Load www image [" + res->url() + "] failed : the cache is not active";
        CLogger::LogError(error);
        finish(error, nullptr);
    }
}

void WWWImageCache::OnLoadDone(const std::shared_ptr<WWWImageResource>& res, bool isSuccess) {
    if (--concurCount_ < 0) CLogger::LogError("The count of download concurrence instances < 0!");
    // Set before the handlers run, so that a handler asking for the same URL is served at once
    // instead of being left waiting.
    res->SetIsDone(true);
    res->Release();
    loadingDict_.erase(res);
    OnResourceDone(res, isSuccess);
    LoadNext();
}

void WWWImageCache::OnResourceDone(const std::shared_ptr<WWWImageResource>& res, bool isSuccess) {
    // The list is moved out and its entry erased first, so handlers may add or remove listeners
    // without disturbing this loop.
    std::vector<LoadHandler> handlers;
    if (const auto it = completeHandlers_.find(res); it != completeHandlers_.end()) {
        handlers = std::move(it->second);
        completeHandlers_.erase(it);
    }
    for (const auto& handler : handlers) {
        // One throwing handler must not keep the others from being called, nor LoadNext from
        // running afterwards.
        try {
            handler(res);
        } catch (const std::exception& e) {
            CLogger::LogError("WWWImageResource Handle Error=====>" + res->url() + "@" + e.what() + "@");
        } catch (...) {
            CLogger::LogError("WWWImageResource Handle Error=====>" + res->url() + "@unknown error@");
        }
    }
    // Comes after the handlers so they can still read the error. Once it has left the map, the
    // next GetResource for this URL tries a new download.
    if (!isSuccess) DestroyResource(res);
}

void WWWImageCache::DestroyResource(const std::shared_ptr<WWWImageResource>& res) {
    if (!res || res->IsDestroy()) return;
    auto leaveMap = [&] {
        // Erases the entry only if it holds this very resource; another one stored under the same
        // URL stays.
        if (const auto it = imgResources_.find(res->url()); it != imgResources_.end() && it->second == res) imgResources_.erase(it);
    };
    if (res->IsDone()) {
        if (res->RefCount() > 1) {
            CLogger::LogError("DestroyWWWImageResource[url=" + res->url() + "],RefCount>1.");
            return;
        }
        leaveMap();
    } else {
        RemoveAllListener(res);
        // A running download ends normally with nobody to call; the resource stays until it is
        // unused.
        if (IsLoading(res)) return;
        leaveMap();
        // Still queued: leaving the queue gives back the count LoadResource took, and the download
        // never starts.
        RemoveResource(res);
    }
    res->Destroy();
}

void WWWImageCache::DestroyResource(const std::string& url) {
    if (url.empty()) return;
    const auto it = imgResources_.find(url);
    if (it == imgResources_.end()) return;
    // The copy keeps the resource alive while DestroyResource erases the map entry it came from.
    const auto res = it->second;
    DestroyResource(res);
}

void WWWImageCache::DestroyUnusedResources() {
    // Iterates over a copy because DestroyResource erases from imgResources_. Waiting and running
    // downloads are passed over, as their extra reference puts them at 2 or more.
    std::vector<std::shared_ptr<WWWImageResource>> snapshot;
    snapshot.reserve(imgResources_.size());
    for (const auto& [url, res] : imgResources_) snapshot.push_back(res);
    for (const auto& res : snapshot) {
        if (!res->IsDestroy() && res->RefCount() <= 1) DestroyResource(res);
    }
}

void WWWImageCache::RemoveResource(const std::shared_ptr<WWWImageResource>& res) {
    if (IsLoading(res)) return;
    const auto it = std::find(waitLoadQueue_.begin(), waitLoadQueue_.end(), res);
    if (it == waitLoadQueue_.end()) return;
    waitLoadQueue_.erase(it);
    res->Release();
}

}  // namespace Framework
