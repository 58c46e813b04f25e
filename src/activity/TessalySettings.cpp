/*
 * Holds the activity module's switches and endpoints as shared static state. The endpoint getters
 * go through Current(), which picks the product or test set by IsProductEnvironment on each call,
 * so flipping the switch changes the very next answer. The values are copied from the build's
 * deployment constants on first use and then live in one mutable object, which tests can replace
 * or rebuild.
 */
#include "activity/TessalySettings.h"

#include "TessalyDeployment.h"
#include "engine/Application.h"

namespace com::quorrel::tessaly {

namespace {

TessalyDeploymentValues::Endpoints From(const deployment::Endpoints& e) {
    // The braces fill the members by position, so this order must match the declaration of
    // Endpoints.
    return {e.brokerHost, e.brokerPort, e.brokerAlternateIp1, e.brokerAlternateIp2, e.obelHost, e.obelPort};
}

// Built on the first call rather than during static initialisation.
TessalyDeploymentValues& Values() {
    static TessalyDeploymentValues values = TessalyDeploymentValues::Built();
    return values;
}

const TessalyDeploymentValues::Endpoints& Current() {
    return TessalySettings::IsProductEnvironment ? Values().product : Values().test;
}

}  // namespace

TessalyDeploymentValues TessalyDeploymentValues::Built() {
    TessalyDeploymentValues v;
    v.product = From(deployment::kProduct);
    v.test = From(deployment::kTest);
    v.teaKey = deployment::kTeaKey;
    v.signSalt = deployment::kSignSalt;
    v.fileSalt = deployment::kFileSalt;
    v.fromIp = deployment::kFromIp;
    v.userIp = deployment::kUserIp;
    return v;
}

bool TessalySettings::IsDebug = false;
bool TessalySettings::UseHttps = false;
bool TessalySettings::IsProductEnvironment = false;
bool TessalySettings::PauseDownloading = false;
bool TessalySettings::PauseSocketSending = false;

std::string TessalySettings::GetTemporaryCachePath() { return engine::Application::persistentDataPath(); }

bool TessalySettings::IsIOSPlatform() {
    return engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer;
}

std::string TessalySettings::GetBrokerHost() { return Current().brokerHost; }
std::int32_t TessalySettings::GetBrokerPort() { return Current().brokerPort; }
std::string TessalySettings::GetBrokerAlternateIp1() { return Current().brokerAlternateIp1; }
std::string TessalySettings::GetBrokerAlternateIp2() { return Current().brokerAlternateIp2; }
std::string TessalySettings::GetObelHost() { return Current().obelHost; }
std::int32_t TessalySettings::GetObelPort() { return Current().obelPort; }

// The reference stays attached to the shared object: SetDeploymentForTesting and ResetForTesting
// assign into it, so a holder sees the new values, while the string getters above return copies.
const TessalyDeploymentValues& TessalySettings::Deployment() { return Values(); }

void TessalySettings::SetDeploymentForTesting(TessalyDeploymentValues values) { Values() = std::move(values); }

void TessalySettings::ResetForTesting() {
    IsDebug = UseHttps = IsProductEnvironment = PauseDownloading = PauseSocketSending = false;
    Values() = TessalyDeploymentValues::Built();
}

}  // namespace com::quorrel::tessaly
