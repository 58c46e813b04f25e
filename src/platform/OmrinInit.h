// Optional start-up component of the crash-report agent: configures and initialises it with the
// app id set on the component, enables the hooks, sets the extras handler and removes itself.
// Also CSOmrinCrashTest, which forces a native crash to test the report pipeline.
#pragma once

#include <map>
#include <string>

#include "engine/Component.h"

namespace Framework {

class OmrinInit : public engine::Component {
    KIV_TYPE(OmrinInit, engine::Component, "Framework.OmrinInit")

    std::string OmrinAppID = "YOUR APP ID GOES HERE";

    void Awake() override;
    // "OmrinAppID" (text).
    bool SetField(std::string_view name, const nlohmann::json& value) override;
    // The device and graphics figures that go with a report.
    static std::map<std::string, std::string> MyLogCallbackExtrasHandler();
};

}  // namespace Framework

class CSOmrinCrashTest : public engine::Typed {
    KIV_TYPE(CSOmrinCrashTest, engine::Typed, "CSOmrinCrashTest")

    // Never returns: the engine aborts the process after printing the mode.
    static void CreateCrash(int mode);
};
