/*
 * Brings the crash-report agent up from a component placed in a scene, then removes that
 * component. Awake does the whole job in one pass using the app id that SetField may have stored
 * beforehand, so the field has to be set before Awake runs. The extras handler it leaves behind is
 * a static function, which is why it can outlive the component.
 */
#include "platform/OmrinInit.h"

#include <nlohmann/json.hpp>

#include "engine/Diagnostics.h"
#include "engine/Screen.h"
#include "platform/OmrinAgent.h"

namespace Framework {

void OmrinInit::Awake() {
    // The settings go in before InitWithAppId, so the agent already has its log level and quit
    // flag when it initialises; the exception hooks follow once the app id is known.
    OmrinAgent::ConfigDebugMode(false);
    OmrinAgent::ConfigDefault(std::nullopt, std::nullopt, std::nullopt, 0);
    OmrinAgent::ConfigAutoReportLogLevel(LogSeverity::LogError);
    OmrinAgent::ConfigAutoQuitApplication(false);
    OmrinAgent::InitWithAppId(OmrinAppID);
    OmrinAgent::EnableExceptionHandler();
    OmrinAgent::SetLogCallbackExtrasHandler(&MyLogCallbackExtrasHandler);
    engine::Object::Destroy(this);
}

bool OmrinInit::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "OmrinAppID") {
        // A value that is not text is refused and the current id is kept.
        if (!value.is_string()) return false;
        OmrinAppID = value.get<std::string>();
        return true;
    }
    return Component::SetField(name, value);
}

std::map<std::string, std::string> OmrinInit::MyLogCallbackExtrasHandler() {
    OmrinAgent::PrintLog(LogSeverity::Log, "extra handler");
    const engine::SystemInfo& info = engine::SystemInfo::Current();
    // Every figure is turned into text because the map holds strings only; a screen of 1920 by
    // 1080 becomes "1920x1080".
    std::map<std::string, std::string> extras = {
        {"ScreenSolution", std::to_string(engine::Screen::width()) + "x" + std::to_string(engine::Screen::height())},
        {"deviceModel", info.deviceModel},
        {"deviceName", info.deviceName},
        {"deviceType", engine::ToString(info.deviceType)},
        {"deviceUId", info.deviceUniqueIdentifier},
        {"gDId", std::to_string(info.graphicsDeviceID)},
        {"gDName", info.graphicsDeviceName},
        {"gDVdr", info.graphicsDeviceVendor},
        {"gDVer", info.graphicsDeviceVersion},
        {"gDVdrID", std::to_string(info.graphicsDeviceVendorID)},
        {"graphicsMemorySize", std::to_string(info.graphicsMemorySize)},
        {"systemMemorySize", std::to_string(info.systemMemorySize)},
        {"VantorVersion", engine::EngineVersion()},
    };
    OmrinAgent::PrintLog(LogSeverity::LogInfo, "Package extra data");
    return extras;
}

}  // namespace Framework

void CSOmrinCrashTest::CreateCrash(int mode) { engine::Diagnostics::ForceCrash(mode); }
