// Script registration of the download failure codes: enumeration
// Framework.Download.DownloadError, into the module that is open.
#pragma once

#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "update/DownloadTask.h"

LUNEX_ENUM(Framework::Download::DownloadError, "Framework.Download.DownloadError");

struct Framework_Download_DownloadErrorWrap {
    static void Register(lunex::LuaState& L);
};
