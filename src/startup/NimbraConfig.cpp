/*
 * Looks up the publisher service record for a branch and server environment in a fixed table.
 * GetConfig reads both values from the build configuration and passes them to ConfigFor, which
 * finds the row by branch name, lets CellFor choose the column and builds a new NimbraConfig from
 * what the cell holds. Null means "no record" along the whole path; GetConfig logs it and still
 * returns it, so its callers must test the result.
 */
#include "startup/NimbraConfig.h"

#include "NimbraSettings.h"  // generated from the build's settings file
#include "core/CLogger.h"
#include "startup/CSGameUtils.h"

namespace Framework {

namespace {

using nimbra_settings::Environment;

struct Cell {
    const Environment* env;  // null: no record
    std::uint32_t channel;
};

struct Row {
    const char* branch;
    Cell dev, disTest, dis, disPre;
};

// Fills the columns a branch has no record for: develop and release/1 have the two test columns
// but neither Dis nor DisQWFormalPre.
constexpr Cell kNone{nullptr, 0};
constexpr const Environment* kTest = &nimbra_settings::kTest;
constexpr const Environment* kLive = &nimbra_settings::kLive;
constexpr const Environment* kPre = &nimbra_settings::kLivePre;

// Branches in the order they are compared.
constexpr Row kRows[] = {
    {"release/month-1", {kTest, 1500}, {kTest, 1271}, {kLive, 1313}, {kPre, 1313}},
    {"release/weekly-1", {kTest, 1498}, {kTest, 1492}, {kLive, 1313}, {kPre, 1313}},
    {"release/weekly-2", {kTest, 1717}, {kTest, 1492}, {kLive, 1313}, {kPre, 1313}},
    {"hotfix/1", {kTest, 1255}, {kTest, 1492}, {kLive, 1313}, {kPre, 1313}},
    {"develop", {kTest, 1233}, {kTest, 1271}, kNone, kNone},
    {"release/1", {kTest, 1287}, {kTest, 1271}, kNone, kNone},
};

const Cell* CellFor(const Row& row, EGameConfigUrlType type) {
    switch (type) {
        case EGameConfigUrlType::Dev: return &row.dev;
        case EGameConfigUrlType::DisTest: return &row.disTest;
        case EGameConfigUrlType::Dis: return &row.dis;
        case EGameConfigUrlType::DisQWFormalPre: return &row.disPre;
    }
    // Reached for a value outside the cases above; ConfigFor treats it like an empty cell.
    return nullptr;
}

}  // namespace

// The name must match a row in full. For example, release/weekly-2 with DisTest gives the kTest
// settings and channel 1492, while develop with Dis meets an empty cell and returns null, as an
// unlisted branch does.
std::shared_ptr<NimbraConfig> NimbraConfigMgr::ConfigFor(std::string_view branchName, EGameConfigUrlType urlType) {
    for (const Row& row : kRows) {
        if (branchName != row.branch) continue;
        const Cell* cell = CellFor(row, urlType);
        if (cell == nullptr || cell->env == nullptr) return nullptr;
        return std::make_shared<NimbraConfig>(cell->env->gameId, cell->env->gameKey, cell->env->updateHost,
                                              cell->channel, cell->env->dirHost);
    }
    return nullptr;
}

std::shared_ptr<NimbraConfig> NimbraConfigMgr::GetConfig() {
    const EGameConfigUrlType urlType = Kiv::CSGameUtils::GetGameConfigUrlType();
    const std::string branchName = Kiv::CSGameUtils::GetCurrentBranchName();
    std::shared_ptr<NimbraConfig> config = ConfigFor(branchName, urlType);
    if (!config) {
        CLogger::ForceLog("Error! config == null in NimbraConfig GetConfig, branchName == " + branchName +
                              ", EGameConfigUrlType == " + ToString(urlType),
                          "#ffffff");
    }
    return config;
}

}  // namespace Framework
