#include "resources/ResourceCache.h"

namespace Framework {

void ResourceCache::Init(engine::SceneObject* /*hangGO*/, ResourceLoadMode loadMode, bool /*supportVantorCachingSystem*/) {
    resLoadMode_ = loadMode;
}

}  // namespace Framework
