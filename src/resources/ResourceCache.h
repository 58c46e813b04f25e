// The resource registry: one Resource per real path, shared by every requester.
#pragma once

#include "engine/SceneObject.h"
#include "core/Singleton.h"
#include "engine/Type.h"
#include "resources/ResourceLoadMode.h"

namespace Framework {

class ResourceCache : public Singleton<ResourceCache> {
    KIV_TYPE(ResourceCache, Singleton<ResourceCache>, "Framework.ResourceCache")

    // Stores the load mode for the run.
    void Init(engine::SceneObject* hangGO, ResourceLoadMode loadMode, bool supportVantorCachingSystem = false);

    ResourceLoadMode resLoadMode() const { return resLoadMode_; }

private:
    ResourceLoadMode resLoadMode_ = ResourceLoadMode::Direct;
};

}  // namespace Framework
