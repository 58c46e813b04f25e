// The module cache's download component: a loader (queue, one download at a time, retries) that
// writes each finished download into the cache, checks program assets against their salted digest
// and follows each group's progress, sending "assetLoadStart", "assetLoadProgress",
// "assetLoadComplete" and "assetLoadError" to the installed callback. A download that does not
// match its digest or cannot be written is a failed attempt. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "activity/AbstractLoader.h"
#include "activity/RemoteConfig.h"

namespace com::quorrel::tessaly {

class CacheLoader : public AbstractLoader {
    KIV_TYPE(CacheLoader, AbstractLoader, "com.quorrel.tessaly.CacheLoader")
public:
    using AssetInfoList = std::vector<RemoteConfig::AssetInfoPtr>;
    using StatusMessage = std::map<std::string, std::string>;
    using StatusCallback = std::function<void(const StatusMessage& message)>;
    using GroupCallback = std::function<void(const std::string& group, const AssetInfoList& list, bool ok)>;

    static constexpr std::int32_t PROGRAME_ASSET_RETRY_COUNT = 3;
    static constexpr std::int32_t ASSET_RETRY_COUNT = 1;

    // Downloads every item of the group (3 attempts each); the callback says whether all arrived.
    // A group still pending is refused with a warning.
    void LoadProgramAssetList(const std::string& group, const AssetInfoList& list, GroupCallback callback);
    void Clear() override;

    StatusCallback programAssetProgressCallback;

    bool IsGroupPending(const std::string& group) const { return _programAssetInfoListDict.contains(group); }

protected:
    bool HandleLoadedContent(const std::string& url, engine::WebRequest& request,
                             engine::AssetBundleRequest* bundleRequest) override;
    void HandleError(const std::string& url) override;

private:
    engine::Wait InspectProgramAssetProgress();
    void Send(StatusMessage message);
    // Writes the bytes over the file; false (logged and reported) when that fails.
    static bool WriteFile(const std::string& path, const std::string& bytes);

    std::set<std::string> _programAssetUrlSet;
    std::map<std::string, RemoteConfig::AssetInfoPtr> _programAssetInfoDict;
    std::map<std::string, AssetInfoList> _programAssetInfoListDict;
    engine::RoutineHandle _progressRoutine;
    std::deque<std::string> _failedGroupQueue, _succeededGroupQueue;
    StatusMessage _progressMessage;
};

}  // namespace com::quorrel::tessaly
