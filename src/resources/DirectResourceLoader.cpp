/*
 * Reads project files straight from disk and turns them into engine assets, one request after
 * another. LoadResource queues a request and LoadNext starts a DirectLoadRoutine while a slot is
 * free; the routine fetches, waits, retries if needed and ends in OnLoadDone, which frees the
 * slot, reports to ResourceCache and calls LoadNext again. The running count, the queue and the
 * loading map are shared by the loader and its routine and must change together.
 */
#include "resources/DirectResourceLoader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/CLogger.h"
#include "engine/Application.h"
#include "engine/AssetStore.h"
#include "engine/AudioClip.h"
#include "engine/Prefab.h"
#include "engine/TextAsset.h"
#include "engine/Texture.h"
#include "resources/FileUtils.h"
#include "resources/ResourceCache.h"

namespace Framework {

namespace {

namespace fs = std::filesystem;

std::string LowerExtension(const fs::path& file) {
    std::string ext = file.extension().string();
    // The character goes through unsigned char because std::tolower is undefined for negative
    // values. The dot is kept, so "Icon.PNG" gives ".png".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

}  // namespace

engine::Ref<engine::Object> DirectResourceLoader::FetchDirectAsset(const std::string& fullPath) {
    if (!engine::Application::isEditor()) return nullptr;
    const fs::path relative(fullPath);
    // Joining an absolute path to the project folder would discard the folder, so such paths are
    // refused; ".." parts are refused below because they could climb out of it.
    if (fullPath.empty() || fullPath.find('\0') != std::string::npos || relative.is_absolute()) return nullptr;
    for (const auto& part : relative) {
        if (part == "..") return nullptr;
    }
    // With a data path of "/work/Assets" the parent is "/work", so "Assets/GameAssets/a.png" is
    // read from "/work/Assets/GameAssets/a.png".
    const fs::path file = fs::path(engine::Application::dataPath()).parent_path() / relative;
    std::error_code ec;
    // The error_code form makes a failed file query count as a missing file instead of throwing.
    if (!fs::is_regular_file(file, ec)) return nullptr;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return nullptr;

    const std::string name = file.stem().string();
    const std::string ext = LowerExtension(file);
    std::string error;
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga" || ext == ".bmp") {
        auto tex = std::make_unique<engine::Texture2D>();
        if (!tex->LoadImage(bytes, &error)) return nullptr;
        tex->SetName(name);
        return engine::AssetStore::Add(std::move(tex));
    }
    if (ext == ".wav") {
        auto clip = engine::AudioClip::FromWav(name, bytes, &error);
        if (!clip) return nullptr;
        return engine::AssetStore::Add(std::move(clip));
    }
    if (ext == ".prefab") {
        auto prefab = engine::Prefab::FromJson(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error);
        if (!prefab) return nullptr;
        return engine::AssetStore::Add(std::move(prefab));
    }
    return engine::AssetStore::Add(std::make_unique<engine::TextAsset>(name, std::move(bytes)));
}

// One load: attempts until one yields an asset or the retries are spent, each fetching and then
// waiting 0.01 s of real time; then the report.
class DirectLoadRoutine : public engine::Routine {
public:
    DirectLoadRoutine(DirectResourceLoader& loader, std::shared_ptr<Resource> res) : loader_(&loader), res_(std::move(res)) {}

    // The first call takes the slot and makes the first attempt; each later call runs after the
    // wait and judges the attempt before it. Only retries are counted, so the first attempt comes
    // on top of MAX_TRY_COUNT.
    engine::Wait Step() override {
        Resource& r = *res_;
        if (!started_) {
            started_ = true;
            // LoadNext compares this count before and after StartRoutine to learn whether the
            // routine really started, so it must rise in the very first step.
            ++loader_->concurCount_;
            return Attempt();
        }
        if (asset_) {
            r.SetDirectAsset(asset_);
            return Finish();
        }
        if (r.TryLoadCount() < Resource::MAX_TRY_COUNT) {
            r.SetTryLoadCount(r.TryLoadCount() + 1);
            return Attempt();
        }
        r.SetErrorText("Load resource [" + path_ + "] failed");
        CLogger::LogError(r.ErrorText());
        return Finish();
    }

private:
    engine::Wait Attempt() {
        path_ = FileUtils::FullPathForFile(res_->RealPath(), 0);
        asset_ = DirectResourceLoader::FetchDirectAsset(path_);
        return engine::Wait::SecondsRealtime(0.01);
    }
    engine::Wait Finish() {
        // Success is read from the error text, which the routine sets only once the retries are
        // spent. OnLoadDone may start the next request before this step returns.
        loader_->OnLoadDone(res_, res_->ErrorText().empty());
        return engine::Wait::Done();
    }

    DirectResourceLoader* loader_;  // the component the routine runs on: it outlives the routine
    std::shared_ptr<Resource> res_;
    bool started_ = false;
    std::string path_;
    engine::Ref<engine::Object> asset_;
};

void DirectResourceLoader::LoadResource(const std::shared_ptr<Resource>& res) {
    if (!res || IsLoading(res) || IsWaitting(res)) return;
    // Balanced by one Release, in OnLoadDone for a started request or in RemoveResource for one
    // withdrawn from the queue.
    res->Retain();
    waitLoadQueue_.push_back(res);
    LoadNext();
}

bool DirectResourceLoader::IsWaitting(const std::shared_ptr<Resource>& res) const {
    return std::find(waitLoadQueue_.begin(), waitLoadQueue_.end(), res) != waitLoadQueue_.end();
}

void DirectResourceLoader::RemoveResource(const std::shared_ptr<Resource>& res) {
    const auto it = std::find(waitLoadQueue_.begin(), waitLoadQueue_.end(), res);
    if (it == waitLoadQueue_.end()) return;
    waitLoadQueue_.erase(it);
    res->Release();
}

void DirectResourceLoader::LoadNext() {
    while (HasIdleLoader() && !waitLoadQueue_.empty()) {
        auto res = waitLoadQueue_.front();
        waitLoadQueue_.pop_front();
        loadingDict_[res] = true;
        const int before = concurCount_;
        StartRoutine(std::make_unique<DirectLoadRoutine>(*this, res));
        // An unchanged count alone could also mean that the load began and ended inside
        // StartRoutine; OnLoadDone would then have removed the resource from the map, so both
        // tests are needed. The break keeps the loop from trying the same head forever.
        if (concurCount_ == before && IsLoading(res)) {
            // The routine could not start (the loader's object is inactive): the request waits
            // at the head of the queue for the next LoadNext instead of being lost.
            loadingDict_.erase(res);
            waitLoadQueue_.push_front(res);
            break;
        }
    }
}

void DirectResourceLoader::OnLoadBegin(const std::shared_ptr<Resource>&) { ++concurCount_; }

void DirectResourceLoader::OnLoadDone(const std::shared_ptr<Resource>& res, bool isSuccess) {
    // The slot is freed and the map entry erased before the cache is told, so a request made
    // during that report can start at once, even for the same resource. The closing LoadNext then
    // starts whatever is still queued, if the slot is free.
    if (--concurCount_ < 0) CLogger::LogError("The count of download concurrence instances < 0!");
    res->SetIsDone(true);
    res->Release();
    loadingDict_.erase(res);
    ResourceCache::Instance().OnResourceDone(res, isSuccess);
    LoadNext();
}

}  // namespace Framework
