/*
 * Downloads named groups of files into the local cache and reports how each group fares. Starting
 * a group records its files and hands their URLs to the base loader, which passes finished content
 * back here for checking and writing. Separately, a routine looks at the pending groups frame by
 * frame, asks the base loader for the state of each file, and sends progress or a final message.
 * The map of pending groups links the two: a group enters it at the start and leaves it on
 * success, failure or a clear.
 */
#include "activity/CacheLoader.h"

#include <fstream>

#include "activity/CacheManager.h"
#include "activity/CachedFileMd5Helper.h"
#include "activity/DelegateAggregator.h"
#include "activity/ErrorCode.h"
#include "activity/Logger.h"
#include "activity/TessalySettings.h"

namespace com::quorrel::tessaly {

namespace {

void Fail(const std::string& message, int code) {
    Logger::LogError(message);
    DelegateAggregator::ReportError(message, code);
}

}  // namespace

// A refused call returns before anything is recorded, so its callback is not called. The name
// becomes usable again once the progress routine has removed the group, or after Clear.
void CacheLoader::LoadProgramAssetList(const std::string& group, const AssetInfoList& list, GroupCallback callback) {
    if (_programAssetInfoListDict.contains(group)) {
        Logger::LogWarning("有尚未处理完的加载");
        return;
    }
    _programAssetInfoListDict[group] = list;
    std::vector<std::string> urls;
    for (const RemoteConfig::AssetInfoPtr& info : list) {
        _programAssetUrlSet.insert(info->url);
        // Keyed by URL across groups: if two groups list the same URL, the later entry replaces
        // the earlier one and its digest is the one checked.
        _programAssetInfoDict[info->url] = info;
        urls.push_back(info->url);
    }
    // The lambda holds its own copies of the group and list, because the parameters are references
    // that may be gone when the downloads end.
    LoadAssetList(urls,
                  [group, list, callback = std::move(callback)](const std::vector<std::string>&, bool ok) {
                      if (callback) callback(group, list, ok);
                  },
                  PROGRAME_ASSET_RETRY_COUNT);
    Send({{"type", "assetLoadStart"}, {"name", group}});
    // One routine serves all groups, so a second group joins the running one.
    if (!_progressRoutine.IsRunning()) {
        _progressRoutine = StartRoutine([this] { return InspectProgramAssetProgress(); });
    }
}

void CacheLoader::Clear() {
    _programAssetUrlSet.clear();
    _programAssetInfoDict.clear();
    _programAssetInfoListDict.clear();
    _failedGroupQueue.clear();
    _succeededGroupQueue.clear();
    if (_progressRoutine.IsRunning()) StopRoutine(_progressRoutine);
    // Dropping the old handle lets the next group start a fresh routine.
    _progressRoutine = {};
    AbstractLoader::Clear();
}

bool CacheLoader::WriteFile(const std::string& path, const std::string& bytes) {
    // Truncating matters when a shorter file replaces a longer one, which would otherwise keep its
    // old tail.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream buffers, so a full disk may show only at the flush; success is reported after
    // that, not after the write alone.
    if (out && out.flush()) return true;
    Fail("创建本地文件失败： " + path + " cannot write the file", ErrorCode::FILE_WRITE_FAILED);
    return false;
}

bool CacheLoader::HandleLoadedContent(const std::string& url, engine::WebRequest& request,
                                      engine::AssetBundleRequest*) {
    if (TessalySettings::IsDebug) Logger::Log("<color=#0000ff>资源从远端下载到本地成功</color>，url: " + url);
    // The requested URL can differ from the configured one, and both the lookups and the cache
    // paths use the original form.
    const std::string seedless = GetOriginalUrl(url);
    const std::string& bytes = request.data();
    if (_programAssetUrlSet.contains(seedless)) {
        const auto info = _programAssetInfoDict.find(seedless);
        // The digest is taken from the bytes in memory before any write, so a mismatch leaves an
        // earlier file at that path untouched.
        if (info != _programAssetInfoDict.end() && info->second &&
            info->second->md5 != CachedFileMd5Helper::GetFileMd5(bytes)) {
            Fail("下载到资源计算的Md5值和配置中的Md5值不相等, url: " + url, ErrorCode::MD5_VALIDATE_FAILED);
            return false;
        }
        // A file that could not be written is not in the cache: the attempt failed.
        return WriteFile(CacheManager::GetCachedProgramAssetPath(seedless), bytes);
    }
    return WriteFile(CacheManager::GetCachedAssetPath(seedless), bytes);
}

void CacheLoader::HandleError(const std::string& url) {
    Fail("将资源加载到本地失败，且超过最大重试次数, url: " + url, ErrorCode::ASSET_LOAD_FAILED);
}

void CacheLoader::Send(StatusMessage message) {
    if (programAssetProgressCallback) programAssetProgressCallback(message);
}

// Each pass sorts the pending groups into failed, finished or still loading, and ends by waiting
// for the next frame; the routine goes on with no groups left, until Clear stops it. An empty
// group counts as finished on its first pass.
engine::Wait CacheLoader::InspectProgramAssetProgress() {
    for (const auto& [group, list] : _programAssetInfoListDict) {
        std::int64_t total = 0, loaded = 0;
        bool failed = false, allLoaded = true;
        for (const RemoteConfig::AssetInfoPtr& info : list) {
            total += info->size;
            if (IsFailed(info->url)) {
                // One failed file settles the whole group, so the rest of the list is not
                // examined. The group is only queued here, because erasing it now would break the
                // loop over the map.
                _failedGroupQueue.push_back(group);
                failed = true;
                break;
            }
            if (IsLoaded(info->url)) {
                loaded += info->size;
                continue;
            }
            allLoaded = false;
            if (const auto request = LoadingRequest(info->url)) {
                // A file in flight counts by its share. With sizes 300 and 100, the first loaded
                // and the second half done, loaded is 350 of 400, or 87.5 percent, sent as "87"
                // because the cast drops the fraction.
                loaded += static_cast<std::int64_t>(request->downloadProgress() * static_cast<float>(info->size));
            }
        }
        if (failed) continue;
        // Done only when every file is in: configured sizes of 0 must not finish a group early.
        if (!allLoaded) {
            if (programAssetProgressCallback) {
                const float percent =
                    total > 0 ? static_cast<float>(loaded) / static_cast<float>(total) * 100.0f : 0.0f;
                if (_progressMessage.empty()) _progressMessage = {{"type", "assetLoadProgress"}, {"name", ""}, {"progress", "0"}};
                _progressMessage["name"] = group;
                _progressMessage["progress"] = std::to_string(static_cast<std::int64_t>(percent));
                programAssetProgressCallback(_progressMessage);
            }
        } else {
            _succeededGroupQueue.push_back(group);
        }
    }
    // Callbacks below may start new group downloads: each queue is taken whole first.
    for (std::deque<std::string> failed = std::exchange(_failedGroupQueue, {}); !failed.empty(); failed.pop_front()) {
        // Erased before the message goes out, so a handler can start the same group again at once
        // without being refused.
        _programAssetInfoListDict.erase(failed.front());
        Send({{"type", "assetLoadError"}, {"name", failed.front()}});
    }
    for (std::deque<std::string> done = std::exchange(_succeededGroupQueue, {}); !done.empty(); done.pop_front()) {
        _programAssetInfoListDict.erase(done.front());
        Send({{"type", "assetLoadComplete"}, {"name", done.front()}});
    }
    return engine::Wait::NextFrame();
}

}  // namespace com::quorrel::tessaly
