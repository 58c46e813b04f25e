// What the registry needs of a loader. A loader that finishes a resource sets its error text (on
// failure) or payload, sets IsDone, gives back its own reference and then calls
// ResourceCache::OnResourceDone(res, errorText empty).
#pragma once

#include <memory>

namespace Framework {

class Resource;

class IResourceLoader {
public:
    virtual ~IResourceLoader() = default;
    // Once per new resource; a resource the loader already holds is ignored. The loader retains
    // the resource while it holds it.
    virtual void LoadResource(const std::shared_ptr<Resource>& res) = 0;
    // True while the resource cannot be withdrawn from the loader.
    virtual bool IsLoading(const std::shared_ptr<Resource>& res) const = 0;
    // Withdraws a resource that IsLoading called free.
    virtual void RemoveResource(const std::shared_ptr<Resource>& res) = 0;
    // Any load in flight.
    virtual bool IsInLoading() const = 0;
};

}  // namespace Framework
