#include "update/UpdateTypes.h"

#include "update/DownloadFileInfo.h"
#include "update/DownloadMgr.h"
#include "update/DownloadTask.h"

namespace Framework::Download {

void RegisterUpdateTypes() {
    engine::RegisterType<DownloadFileTransferInfo>();
    engine::RegisterType<DownloadServiceWatch>();
    engine::RegisterType<DownloadTask>();
}

}  // namespace Framework::Download
