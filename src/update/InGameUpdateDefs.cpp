/*
 * Derives the file names of the in-game download's two state records by hashing fixed texts, each
 * kept in a function-local static after first use.
 */
#include "update/InGameUpdateDefs.h"

#include "resources/MD5Hash.h"

namespace Framework::InGameUpdate {

const std::string& InGameUpdateDefs::kBreakpointTransferInfoFile() {
    static const std::string name = MD5Hash::Get("ingameupdate_breakpointtransferinfo.cfg");
    return name;
}

const std::string& InGameUpdateDefs::kLocalDownloadManifestDataFile() {
    static const std::string name = MD5Hash::Get("ingameupdate_localdownloadmanifestdatafile");
    return name;
}

}  // namespace Framework::InGameUpdate
