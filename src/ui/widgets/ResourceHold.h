// What a widget keeps of its one resource: the request under way (so that a newer request or a
// clearing can take its completion handler back) and the reference held on the loaded resource.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "resources/Resource.h"
#include "resources/ResourceCache.h"

namespace Kiv {

class ResourceHold {
public:
    using Handler = Framework::ResourceCache::CompleteHandler;

    // Takes back the handler of the request under way, then asks for `path` with it. The
    // handler runs before this returns when the resource is already loaded.
    void Request(const std::string& path, const Handler& handler) {
        CancelPending(handler);
        loadingPath_ = path;
        Framework::ResourceCache::Instance().GetResource(path, handler, Framework::ResourceType::ASSET_BUNDLE, false);
    }
    // Removes the handler from the request under way, if there is one.
    void CancelPending(const Handler& handler) {
        if (loadingPath_ && Framework::ResourceCache::Exists()) Framework::ResourceCache::Instance().RemoveListener(*loadingPath_, handler);
        loadingPath_.reset();
    }
    // The request answered.
    void Completed() { loadingPath_.reset(); }
    bool isLoading() const { return loadingPath_.has_value(); }

    // One reference on `res`, held until Release.
    void Hold(const std::shared_ptr<Framework::Resource>& res) {
        Release();
        res->Retain();
        res_ = res;
    }
    void Release() {
        if (res_) res_->Release();
        res_.reset();
    }

private:
    std::optional<std::string> loadingPath_;
    std::shared_ptr<Framework::Resource> res_;
};

}  // namespace Kiv
