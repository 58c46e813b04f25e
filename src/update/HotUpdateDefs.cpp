/*
 * Computes the MD5-based names of two hot-update state files once, on first use, and hands out the
 * same string by reference afterwards.
 */
#include "update/HotUpdateDefs.h"

#include "resources/MD5Hash.h"

namespace Framework::HotUpdate {

const std::string& HotUpdateDefs::kBreakpointTransferInfoFile() {
    static const std::string name = MD5Hash::Get("hotupdate_breakpoint_transfer_info.cfg");
    return name;
}

const std::string& HotUpdateDefs::kLocalCacheVersionDataFile() {
    static const std::string name = MD5Hash::Get("localcache_versiondata");
    return name;
}

}  // namespace Framework::HotUpdate
