// The entry component that works when it wakes: it marks the client running, sets the path roots,
// adds the managers that must exist before anything else starts and takes the branch decision.
// It also forwards the application's pauses to the scripts. No script interface.
#pragma once

#include <string_view>

#include "engine/Component.h"
#include "lunex/LuaRef.h"

namespace Kiv {

class KIVStarter : public engine::Component {
    KIV_TYPE(KIVStarter, engine::Component, "Kiv.KIVStarter")

    // The script global that hears about pauses: true when the application comes to the front.
    static constexpr const char* kPauseHandlerName = "_KIV_Handle_OnApplicationPause";

    // Whether `branchName` is one of the six mainland branches (exact, case-sensitive).
    static bool IsMainlandBranch(std::string_view branchName);

    bool kiv_isRunning = false;
    bool kiv_isFront = false;
    lunex::LuaFunctionPtr g_Handle_OnApplicationPause;

    // Which side of the branch test the wake took (none before wake).
    enum class BranchPath { None, Mainland, Other };
    BranchPath branchPath() const { return branchPath_; }

    void Awake() override;
    void OnApplicationPause(bool pause) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    BranchPath branchPath_ = BranchPath::None;
};

}  // namespace Kiv
