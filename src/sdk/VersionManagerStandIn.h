// Test controls of the "halvane" stand-in's update version manager (sdk/VersionManagerApi.h).
//
// A manager plays a scenario: a list of steps, one per PoolVersionManager call, each delivered
// through the registered callbacks inside that call on the calling thread. A new-version step
// waits for SetNextStage: 1 goes on with the next step, 0 abandons the scenario; CancelUpdate ends
// it too, and so does an error step. InitVersionMgr accepts only a JSON configuration whose
// "m_update_type" is 20 to 23 and whose "basic_version" holds a "m_server_url_list" array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/VersionManagerApi.h"

namespace sdk {

struct VersionStep {
    enum class Kind { Progress, NewVersion, Success, Error, ActionMsg, NoticeInstall };
    Kind kind = Kind::Progress;
    std::int32_t stage = 0;
    std::uint64_t totalSize = 0;
    std::uint64_t nowSize = 0;
    ZorvatMobile::VERSIONINFO info{};
    std::uint32_t code = 0;
    std::string text;
    // The action message or install path arrives as a null C string.
    bool nullText = false;

    static VersionStep Progress(std::int32_t stage, std::uint64_t totalSize, std::uint64_t nowSize);
    static VersionStep NewVersion(const ZorvatMobile::VERSIONINFO& info);
    static VersionStep Success();
    static VersionStep Error(std::int32_t stage, std::uint32_t code);
    static VersionStep ActionMsg(std::string msg);
    static VersionStep NoticeInstall(std::string path);
};

using VersionScenario = std::vector<VersionStep>;

class VersionManagerStandIn {
public:
    // --- scenarios ---------------------------------------------------------------------------
    // The version check finds the client newest: version info, then success after SetNextStage.
    static VersionScenario Newest();
    // A new program 1.2.3.0 of 4 MB: version info, configuration, difference and full download
    // (stages 71 to 73), then the install notice for "/sdcard/kiv/update.apk".
    static VersionScenario NewProgram();
    // New resources 1.0.2.7 of 3 MB: version info, download list (stage 91, 256 KB), the download
    // in twelve steps of 256 KB (stage 94), unpacking (95), success.
    static VersionScenario NewResources();
    // `scenario` up to step `index`, which becomes an error of that step's stage with `code`.
    static VersionScenario WithErrorAt(VersionScenario scenario, std::size_t index, std::uint32_t code);
    // The update service's 32-bit error code from its parts: real code (bits 0-19), inside type
    // (20-22), first module (23-25), second module (26-29).
    static std::uint32_t ErrorCode(std::uint32_t insideType, std::uint32_t firstModule, std::uint32_t secondModule,
                                   std::uint32_t realCode);
    // A download error: inside type 1, download error type in bits 16-19, download code in 0-15.
    static std::uint32_t DownloadErrorCode(std::uint32_t downloadType, std::uint32_t downloadCode);

    // The code that GetVersionMgrLastError answers after a refused configuration.
    static std::uint32_t ConfigRefusedCode();

    // --- control -----------------------------------------------------------------------------
    // The n-th manager created plays scenarios[n], the later ones the last (Newest unless set).
    static void SetScenarios(std::vector<VersionScenario> scenarios);
    static void SetScenario(VersionScenario scenario);
    // CreateVersionManager answers a null handle.
    static void SetCreateFails(bool fails);
    // What CheckAppUpdate answers (true unless set).
    static void SetCheckResult(bool ok);

    // --- observation -------------------------------------------------------------------------
    // The configuration text of the last InitVersionMgr.
    static std::optional<std::string> LastConfig();
    // The goonWork values of every SetNextStage, in order.
    static std::vector<bool> NextStageAnswers();
    static int LiveManagers();
    static int LiveCallbacks();
    // How often PoolVersionManager ran (it is not in the call log).
    static int PollCount();

    static void Reset();
};

}  // namespace sdk
