// The publisher service records: the game identity, update channel and service hosts that the
// update and directory managers use, chosen by the build branch and the server environment of the
// build configuration. The ids, keys and hosts per environment are settings of the build
// (config/NimbraRecords.cmake); the game key is never logged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/Singleton.h"
#include "engine/Type.h"
#include "startup/GameConst.h"

namespace Framework {

class NimbraConfig : public engine::Typed {
    KIV_TYPE(NimbraConfig, engine::Typed, "Framework.NimbraConfig")

    NimbraConfig(std::int64_t pGameId, std::string pGameKey, std::string pGameUpdateUrl, std::uint32_t pUpdateChannelId,
                 std::string pGameQDirUrl)
        : gameId_(pGameId),
          gameKey_(std::move(pGameKey)),
          gameUpdateUrl_(std::move(pGameUpdateUrl)),
          updateChannelId_(pUpdateChannelId),
          gameQDirUrl_(std::move(pGameQDirUrl)) {}

    std::int64_t GameId() const { return gameId_; }
    const std::string& GameKey() const { return gameKey_; }
    const std::string& GameUpdateUrl() const { return gameUpdateUrl_; }
    std::uint32_t UpdateChannelId() const { return updateChannelId_; }
    const std::string& GameQDirUrl() const { return gameQDirUrl_; }

private:
    const std::int64_t gameId_;
    const std::string gameKey_;
    const std::string gameUpdateUrl_;
    const std::uint32_t updateChannelId_;
    const std::string gameQDirUrl_;
};

class NimbraConfigMgr : public Singleton<NimbraConfigMgr> {
    KIV_TYPE(NimbraConfigMgr, Singleton<NimbraConfigMgr>, "Framework.NimbraConfigMgr")

    // A new record for the running build's branch and environment, or null (with a forced log
    // line) when the build has none.
    std::shared_ptr<NimbraConfig> GetConfig();

    // The record for a branch and environment, or null; no log line.
    static std::shared_ptr<NimbraConfig> ConfigFor(std::string_view branchName, EGameConfigUrlType urlType);
};

}  // namespace Framework
