// The activity module's process-wide state back to the start, for the module's test fixtures: the
// module's script state, the panels, the facade, the hub, the log, the settings, the folders, the
// address cache and the look-up delay, and the engine's network answers.
#pragma once

#include <chrono>

#include "activity/AbstractTcpClient.h"
#include "activity/AssetManager.h"
#include "activity/CacheManager.h"
#include "activity/DelegateAggregator.h"
#include "activity/LocalDirectoryHelper.h"
#include "activity/Logger.h"
#include "activity/LuaStateManager.h"
#include "activity/PanelManager.h"
#include "activity/Tessaly.h"
#include "activity/TessalySettings.h"
#include "engine/Network.h"

namespace activity_test {

inline void ResetActivityModule() {
    using namespace com::quorrel::tessaly;
    // The log first: closing the script state writes to it, and a test's hook may be gone.
    Logger::ResetForTesting();
    LuaStateManager::Reset();
    LuaStateManager::SetLuaBytesSource({});
    PanelManager::Initialize();
    PanelManager::SetAssetSource({});
    TextPartner::GetFont = nullptr;
    Tessaly::ResetForTesting();
    CacheManager::ResetForTesting();
    AssetManager::ResetForTesting();
    DelegateAggregator::ResetForTesting();
    TessalySettings::ResetForTesting();
    LocalDirectoryHelper::ResetForTesting();
    DnsCache::ResetForTesting();
    AbstractTcpClient::SetResolveDelayForTesting(std::chrono::milliseconds(0));
    engine::Network::ResetForTesting();
}

}  // namespace activity_test
