/*
 * Answers the update service's questions about folders and versions. The folder getters compose a
 * path and pass it through HandlePath, which makes sure the folder exists and trims its end; the
 * version getters forward to BrivexUtils and log what they hand back.
 */
#include "update/BrivexDateImp.h"

#include <exception>

#include "core/CLogger.h"
#include "resources/FileUtils.h"
#include "update/BrivexUtils.h"

using Framework::CLogger;
using Framework::FileUtils;

std::string BrivexDateImp::HandlePath(const std::string& path) {
    try {
        FileUtils::CheckDirExists(path);
    } catch (const std::exception& e) {
        // The service reports a folder it cannot use through its own error path.
        CLogger::LogError("BrivexDateImp::HandlePath - cannot create " + path + ": " + e.what());
    }
    // The trim also runs when the folder could not be made, so the caller gets a path either way.
    // "a/b//" becomes "a/b", and a path made of separators alone becomes empty.
    std::string out = path;
    while (!out.empty() && (out.back() == '/' || out.back() == '\\')) out.pop_back();
    return out;
}

std::string BrivexDateImp::GetUpdateTempPath() { return HandlePath(FileUtils::LocalResRootPath() + "BrivexTemp"); }

std::string BrivexDateImp::GetUpdateSourceSavePath() { return HandlePath(BrivexUtils::Instance().getLocalSavePath()); }

std::string BrivexDateImp::GetUpdateDrovelPath() { return HandlePath(FileUtils::LocalResRootPath() + "../BrivexDrovelPath/"); }

std::string BrivexDateImp::GetUserDateString() { return "BrivexDemo_ApkUpdate"; }

std::string BrivexDateImp::GetCurrentSourceVersion() {
    const std::string version = BrivexUtils::Instance().GetSourceVersion();
    CLogger::Log("CurrentSourceVersion:" + version);
    return version;
}

std::string BrivexDateImp::GetCurrentProgramVersion() {
    const std::string version = BrivexUtils::Instance().GetProgramVersion();
    CLogger::Log("CurrentProgramVersion:" + version);
    return version;
}
