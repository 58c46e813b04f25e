/*
 * Drives a queue of URLs through web requests, one in flight at a time, and reports the outcome to
 * tasks. The load routine works on the head of the queue and leaves it there until the request is
 * over; success puts the URL in the loaded set, failure sends it to the error queue under a new
 * seed. HandleErrors later queues it again or moves it to the failed set, and the tasks only poll
 * those two sets. Queues hold URLs with their seed, while sets and maps are keyed without it.
 */
#include "activity/AbstractLoader.h"

#include <algorithm>

#include "activity/Logger.h"
#include "activity/TessalySettings.h"
#include "engine/Random.h"

namespace com::quorrel::tessaly {

namespace {

// Every unsecured web-scheme prefix replaced by the secured one.
std::string Secured(const std::string& url) {
    static const std::string from = "http://";
    static const std::string to = "https://";
    std::string out;
    std::size_t at = 0;
    // The search goes on behind each hit in the source string, so replaced text is not scanned
    // again. An already secured address does not contain the searched prefix and comes back
    // unchanged.
    for (std::size_t hit; (hit = url.find(from, at)) != std::string::npos; at = hit + from.size()) {
        out.append(url, at, hit - at).append(to);
    }
    return out.append(url, at, std::string::npos);
}

}  // namespace

// A URL waiting for a retry is in neither set, so the task stays pending until the retries succeed
// or run out.
bool SingleTask::IsFinished() const { return _loader->IsLoaded(_url) || _loader->IsFailed(_url); }

void SingleTask::ExecuteLoadedCallback() {
    _isSuccessful = !_loader->IsFailed(_url);
    // The member is emptied before the call, so the callback runs at most once even if this is
    // entered again; an empty callback is skipped.
    if (Callback callback = std::exchange(_callback, nullptr)) callback(_url, _isSuccessful);
}

// An empty list counts as finished at once, and as successful, since no URL in it failed.
bool BatchTask::IsFinished() const {
    return std::all_of(_urlList.begin(), _urlList.end(),
                       [this](const std::string& url) { return _loader->IsLoaded(url) || _loader->IsFailed(url); });
}

void BatchTask::ExecuteLoadedCallback() {
    _isSuccessful = std::none_of(_urlList.begin(), _urlList.end(),
                                 [this](const std::string& url) { return _loader->IsFailed(url); });
    if (Callback callback = std::exchange(_callback, nullptr)) callback(_urlList, _isSuccessful);
}

std::string AbstractLoader::GetOriginalUrl(const std::string& url) {
    // "a.png?seed=42" and "a.png?seed=7" both give "a.png", so every retry of a URL shares one
    // bookkeeping key.
    const std::size_t at = url.find(kSeedToken);
    return at == std::string::npos ? url : url.substr(0, at);
}

void AbstractLoader::Initialize() {
    _errorQueue.clear();
    _errorRetryCountDict.clear();
    _errorMaxRetryCountDict.clear();
    _toLoadQueue.clear();
    _loadingDict.clear();
    _loadingSet.clear();
    _loadedSet.clear();
    _failedSet.clear();
    _taskList.clear();
}

// AddAsset removes an earlier failure mark, so the new task waits for the new attempt instead of
// ending on the old result. For a URL already loaded nothing is queued; the callback still comes
// from a later Update, not from inside this call.
void AbstractLoader::LoadAsset(const std::string& url, SingleTask::Callback callback, std::int32_t maxRetryCount) {
    AddAsset(url, maxRetryCount);
    _taskList.push_back(std::make_unique<SingleTask>(this, url, std::move(callback)));
}

void AbstractLoader::LoadAssetList(const std::vector<std::string>& urlList, BatchTask::Callback callback,
                                   std::int32_t maxRetryCount) {
    for (const std::string& url : urlList) AddAsset(url, maxRetryCount);
    _taskList.push_back(std::make_unique<BatchTask>(this, urlList, std::move(callback)));
}

void AbstractLoader::AddAsset(const std::string& url, std::int32_t maxRetryCount) {
    const std::string seedless = GetOriginalUrl(url);
    if (_loadingSet.contains(seedless) || _loadedSet.contains(seedless)) return;
    if (std::find(_toLoadQueue.begin(), _toLoadQueue.end(), url) != _toLoadQueue.end()) return;
    _failedSet.erase(seedless);
    _toLoadQueue.push_back(url);
    // The first attempt counts as 1, so the limit is the total number of attempts: with 3, the
    // first two failures are retried and the third is final. With 1 or less there is no retry.
    _errorRetryCountDict[seedless] = 1;
    _errorMaxRetryCountDict[seedless] = maxRetryCount;
}

bool AbstractLoader::IsLoaded(const std::string& url) const { return _loadedSet.contains(GetOriginalUrl(url)); }
bool AbstractLoader::IsFailed(const std::string& url) const { return _failedSet.contains(GetOriginalUrl(url)); }
bool AbstractLoader::IsLoading(const std::string& url) const { return _loadingSet.contains(GetOriginalUrl(url)); }
void AbstractLoader::RemoveFormLoadedSet(const std::string& url) { _loadedSet.erase(GetOriginalUrl(url)); }

std::shared_ptr<engine::WebRequest> AbstractLoader::LoadingRequest(const std::string& url) const {
    const auto it = _loadingDict.find(GetOriginalUrl(url));
    return it == _loadingDict.end() ? nullptr : it->second;
}

void AbstractLoader::Clear() {
    Initialize();
    // The queue alone cannot reveal a stale load: if the same URL is queued again right after the
    // Clear, the head matches once more and the old response would settle the new entry.
    ++_generation;
}

// Callbacks run first, so URLs they queue can start the routine in the same frame. A URL given up
// in HandleErrors reaches its tasks on the next Update.
void AbstractLoader::Update() {
    HandleFinishedTasks();
    InspectLoadRoutine();
    HandleErrors();
}

void AbstractLoader::HandleFinishedTasks() {
    // Finished tasks leave the list before any callback runs, so a callback may queue new work.
    std::vector<std::unique_ptr<Task>> finished;
    for (auto it = _taskList.begin(); it != _taskList.end();) {
        if ((*it)->IsFinished()) {
            finished.push_back(std::move(*it));
            it = _taskList.erase(it);
        } else {
            ++it;
        }
    }
    // The tasks are owned by the local vector here, so a callback may even call Clear without
    // destroying the task that is running it.
    for (const auto& task : finished) task->ExecuteLoadedCallback();
}

void AbstractLoader::InspectLoadRoutine() {
    // A URL being loaded stays at the head of the queue, so an empty queue means there is no load
    // left whose result is wanted, and the routine can be stopped.
    if (_toLoadQueue.empty()) {
        if (_loadRoutine.IsRunning()) StopRoutine(_loadRoutine);
        _loadRoutine = {};
    } else if (!_loadRoutine.IsRunning()) {
        _loadRoutine = StartRoutine(DaemonLoad());
    }
}

void AbstractLoader::HandleErrors() {
    if (_errorQueue.empty()) return;
    // Frames are counted only while an error is waiting. With a span of 300, 300 calls just count
    // and the next one decides a single URL, after which the count starts over for the next.
    if (_errorRetrySpan < _errorRetryMaxSpan) {
        ++_errorRetrySpan;
        return;
    }
    _errorRetrySpan = 0;
    const std::string url = _errorQueue.front();
    _errorQueue.pop_front();
    const std::string seedless = GetOriginalUrl(url);
    const auto count = _errorRetryCountDict.find(seedless);
    const auto allowed = _errorMaxRetryCountDict.find(seedless);
    // A URL without counters is treated as out of attempts and given up.
    if (count != _errorRetryCountDict.end() && allowed != _errorMaxRetryCountDict.end() &&
        count->second < allowed->second) {
        ++count->second;
        Logger::Log("重连： " + url);
        // Goes to the back of the queue, behind URLs already waiting, and keeps its seed, so the
        // request address differs from the plain one.
        _toLoadQueue.push_back(url);
        return;
    }
    _errorRetryCountDict.erase(seedless);
    _errorMaxRetryCountDict.erase(seedless);
    _loadingDict.erase(seedless);
    _loadingSet.erase(seedless);
    _failedSet.insert(seedless);
    // Comes last, so that an override already finds the URL marked as failed; it receives the URL
    // without its seed.
    HandleError(seedless);
}

void AbstractLoader::MarkLoaded(const std::string& seedless) {
    _errorRetryCountDict.erase(seedless);
    _errorMaxRetryCountDict.erase(seedless);
    _loadedSet.insert(seedless);
}

bool AbstractLoader::PopHead(const std::string& url) {
    if (_toLoadQueue.empty() || _toLoadQueue.front() != url) return false;
    _toLoadQueue.pop_front();
    return true;
}

std::shared_ptr<engine::AssetBundleRequest> AbstractLoader::GetAssetBundleRequest(const std::string&,
                                                                                  engine::WebRequest&) {
    return nullptr;
}

// An override that returns false sends the URL to the error queue just like a failed request.
bool AbstractLoader::HandleLoadedContent(const std::string&, engine::WebRequest&, engine::AssetBundleRequest*) {
    return true;
}

std::unique_ptr<engine::Routine> AbstractLoader::DaemonLoad() {
    struct State {
        enum class Phase { Next, Requesting, Bundle } phase = Phase::Next;
        std::string url;
        std::uint64_t generation = 0;
        std::shared_ptr<engine::WebRequest> request;
        std::shared_ptr<engine::AssetBundleRequest> bundle;
    };
    // The lambda is called once per step and picks up at the stored phase; sharing the state keeps
    // it alive between the steps.
    auto state = std::make_shared<State>();
    return engine::Routine::From([this, state]() -> engine::Wait {
        using Phase = State::Phase;
        State& s = *state;
        if (s.phase == Phase::Next) {
            // Pausing only holds back the next request; one already sent runs to its end and is
            // settled.
            if (_toLoadQueue.empty() || TessalySettings::PauseDownloading) return engine::Wait::NextFrame();
            // Read but not removed: the entry keeps the routine from being stopped and AddAsset
            // from queuing the same URL twice.
            s.url = _toLoadQueue.front();
            s.generation = _generation;
            const std::string requestUrl = TessalySettings::UseHttps ? Secured(s.url) : s.url;
            s.request = engine::WebRequest::Get(requestUrl);
            const std::string seedless = GetOriginalUrl(s.url);
            _loadingDict[seedless] = s.request;
            _loadingSet.insert(seedless);
            s.request->SendWebRequest();
            s.phase = Phase::Requesting;
            return engine::Wait::Until([request = s.request] { return request->isDone(); });
        }
        if (s.phase == Phase::Requesting) {
            s.phase = Phase::Bundle;
            if (s.generation == _generation && s.request->result() == engine::WebRequest::Result::Success) {
                s.bundle = GetAssetBundleRequest(s.url, *s.request);
                if (s.bundle && !s.bundle->isDone()) return engine::Wait::NextFrame();
            }
        }
        // The request is over: settle the URL, unless a Clear took it away meanwhile.
        const std::shared_ptr<engine::WebRequest> request = std::move(s.request);
        const std::shared_ptr<engine::AssetBundleRequest> bundle = std::move(s.bundle);
        s.phase = Phase::Next;
        // The generation has to be tested before PopHead, which would otherwise remove an equal
        // URL queued after the Clear. The loading entries need no cleanup on this path, since
        // Clear emptied them.
        if (s.generation != _generation || !PopHead(s.url)) return engine::Wait::NextFrame();
        const std::string seedless = GetOriginalUrl(s.url);
        _loadingDict.erase(seedless);
        _loadingSet.erase(seedless);
        if (request->result() == engine::WebRequest::Result::Success && HandleLoadedContent(s.url, *request, bundle.get())) {
            MarkLoaded(seedless);
        } else {
            // The seed is added to the stripped URL, so suffixes do not pile up over several
            // failures: "a.png?seed=42" may become "a.png?seed=7".
            _errorQueue.push_back(seedless + kSeedToken + std::to_string(engine::Random::Range(0, 10000)));
        }
        return engine::Wait::NextFrame();
    });
}

}  // namespace com::quorrel::tessaly
