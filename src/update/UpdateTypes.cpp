/*
 * Enters the classes of both update paths, of the downloads and of the in-game update into the
 * engine's type registry, in one function that keeps no state. The local cache list is not among
 * them: LocalCacheVersionData and its manager carry no KIV_TYPE declaration.
 */
#include "update/UpdateTypes.h"

#include "update/BrivexDateImp.h"
#include "update/BrivexUpdateHelper.h"
#include "update/BrivexUpdateMgr.h"
#include "update/BrivexUtils.h"
#include "update/DownloadFileInfo.h"
#include "update/DownloadMgr.h"
#include "update/DownloadTask.h"
#include "update/GameUpdateHelper.h"
#include "update/GameUpdateMgr.h"
#include "update/DownloadManifestData.h"
#include "update/InGameUpdateMgr.h"
#include "update/VersionData.h"
#include "update/VersionMgr.h"

namespace Framework::Download {

void RegisterUpdateTypes() {
    engine::RegisterType<DownloadFileTransferInfo>();
    engine::RegisterType<DownloadServiceWatch>();
    engine::RegisterType<DownloadTask>();
    engine::RegisterType<HotUpdate::VersionMgr>();
    engine::RegisterType<HotUpdate::GameUpdateMgr>();
    engine::RegisterType<HotUpdate::GameUpdateHelper>();
    engine::RegisterType<HotUpdate::BaseVersionData>();
    engine::RegisterType<HotUpdate::BrivexVersionData>();
    engine::RegisterType<HotUpdate::ResponseVersionManifestData>();
    engine::RegisterType<HotUpdate::ResponseProjectManifestData>();
    engine::RegisterType<HotUpdate::RemoteVersionData>();
    // The leading :: matters for the classes declared outside Framework: it starts the lookup at
    // the global namespace, while HotUpdate:: and InGameUpdate:: are found through the enclosing
    // Framework namespace.
    engine::RegisterType<::BrivexUpdateMgr>();
    engine::RegisterType<::BrivexUpdateHelper>();
    engine::RegisterType<::BrivexUtils>();
    engine::RegisterType<::BrivexDateImp>();
    engine::RegisterType<::BrivexVersionManifestData>();
    engine::RegisterType<InGameUpdate::InGameUpdateMgr>();
    engine::RegisterType<InGameUpdate::DownloadManifestData>();
}

}  // namespace Framework::Download
