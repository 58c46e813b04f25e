/*
 * Makes the resource subsystem's types known to the engine by registering them one after another
 * from a single function. The list is written out by hand, so including a header does not by
 * itself register the types it declares.
 */
#include "resources/ResourceTypes.h"

#include "resources/AssetAsyncLoader.h"
#include "resources/AssetBundleDependency.h"
#include "resources/BundleBinaryLoader.h"
#include "resources/BundleWebLayer.h"
#include "resources/CopyFileFromObbProcessor.h"
#include "resources/CullingSprite.h"
#include "resources/CullingSpriteCache.h"
#include "resources/CullingSpriteLoad.h"
#include "resources/DirectResourceLoader.h"
#include "resources/DynImageCache.h"
#include "resources/FileUtils.h"
#include "resources/MD5Hash.h"
#include "resources/Resource.h"
#include "resources/ResourceCache.h"
#include "resources/ShaderCache.h"
#include "resources/SnapshotTaker.h"
#include "resources/TextureUtil.h"
#include "resources/WWWImageCache.h"
#include "resources/WWWImageResource.h"
#include "resources/WebDownload.h"

namespace Framework {

// A type added to the subsystem needs its header included above and a line in this list. Lookups
// by name, such as the one the Resource script wrapper makes through engine::TypeRegistry, throw
// or fail for a name that was never registered, so this has to run before such names are used.
void RegisterResourceTypes() {
    engine::RegisterType<BundleBinaryLoader>();
    engine::RegisterType<ResourceCache>();
    engine::RegisterType<MD5Hash>();
    engine::RegisterType<AssetBundleDependency>();
    engine::RegisterType<WWWImageResource>();
    engine::RegisterType<BundleWebRequest>();
    engine::RegisterType<DirectResourceLoader>();
    engine::RegisterType<FileUtils>();
    engine::RegisterType<WWWImageCache>();
    engine::RegisterType<WebDownload>();
    engine::RegisterType<DownloadHandler>();
    engine::RegisterType<AssetAsyncLoader>();
    engine::RegisterType<CopyFileFromObbProcessor>();
    engine::RegisterType<Resource>();
    engine::RegisterType<SnapshotTaker>();
    engine::RegisterType<TextureUtil>();
    engine::RegisterType<ShaderCache>();
    engine::RegisterType<DynImageCache>();
    engine::RegisterType<CullingSpriteCache>();
    engine::RegisterType<CullingSprite>();
    engine::RegisterType<CullingSpriteLoad>();
}

}  // namespace Framework
