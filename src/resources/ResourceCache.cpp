#include "resources/ResourceCache.h"

namespace Framework {

ResourceCache& ResourceCache::Instance() {
    static ResourceCache instance;
    return instance;
}

void ResourceCache::Init(engine::SceneObject* /*hangGO*/, ResourceLoadMode loadMode, bool /*supportVantorCachingSystem*/) {
    resLoadMode_ = loadMode;
}

}  // namespace Framework
