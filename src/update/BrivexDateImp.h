// The folders and versions that the game tells the publisher's update service. Each folder is
// created when missing and handed over without trailing separators.
#pragma once

#include <string>

#include "engine/Type.h"
#include "update/BrivexMgrImp.h"

class BrivexDateImp : public engine::Typed, public Halvane::Brivex::BrivexDateInterface {
    KIV_TYPE(BrivexDateImp, engine::Typed, "BrivexDateImp")

    std::string GetUpdateTempPath() override;
    std::string GetUpdateSourceSavePath() override;
    std::string GetUserDateString() override;
    std::string GetCurrentSourceVersion() override;
    std::string GetCurrentProgramVersion() override;
    std::string GetUpdateDrovelPath() override;

    static std::string HandlePath(const std::string& path);
};
