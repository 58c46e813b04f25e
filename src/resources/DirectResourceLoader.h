// The registry's loader in Direct mode (development only): a resource path names an asset of the
// project's asset folder ("Assets/GameAssets/..."), read directly from the file without bundles.
// One load runs at a time, in request order; each attempt waits 0.01 s of real time, and a failed
// attempt is tried again while the resource has retries left (Resource::MAX_TRY_COUNT), so a
// resource gets at most four attempts. Main thread only.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Type.h"
#include "resources/IResourceLoader.h"
#include "resources/Resource.h"

namespace Framework {

class DirectResourceLoader : public engine::Component, public IResourceLoader {
    KIV_TYPE(DirectResourceLoader, engine::Component, "Framework.DirectResourceLoader")

    // Loads running at once.
    static constexpr int MAX_CONCUR_COUNT = 1;

    // The direct fetch: the asset in the file at `fullPath` below the project folder (the parent
    // of the application's data folder), decoded by its extension: a picture as a texture, a
    // ".wav" as an audio clip, a ".prefab" as a prefab, anything else as a text asset. None
    // outside the editor (a device has no project folder) and for a missing or undecodable file.
    static engine::Ref<engine::Object> FetchDirectAsset(const std::string& fullPath);

    // IResourceLoader. A resource already queued or started is ignored; the loader holds one
    // reference from acceptance to report.
    void LoadResource(const std::shared_ptr<Resource>& res) override;
    // Started and not yet reported (a queued resource is not loading).
    bool IsLoading(const std::shared_ptr<Resource>& res) const override { return loadingDict_.count(res) != 0; }
    // Withdraws a queued resource, giving back its reference; a started one runs to its end.
    void RemoveResource(const std::shared_ptr<Resource>& res) override;
    bool IsInLoading() const override { return concurCount_ > 0; }

    bool IsWaitting(const std::shared_ptr<Resource>& res) const;
    void LoadNext();
    bool HasIdleLoader() const { return concurCount_ < MAX_CONCUR_COUNT; }
    void OnLoadBegin(const std::shared_ptr<Resource>& res);
    void OnLoadDone(const std::shared_ptr<Resource>& res, bool isSuccess);

private:
    friend class DirectLoadRoutine;

    std::list<std::shared_ptr<Resource>> waitLoadQueue_;
    int concurCount_ = 0;
    std::map<std::shared_ptr<Resource>, bool> loadingDict_;
};

}  // namespace Framework
