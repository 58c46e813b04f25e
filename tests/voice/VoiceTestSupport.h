// The voice library's stand-in and the SDK's Java part as voice tests start them: the player's
// activity set, the Java part installed, the library reset onto its manual clock; and taken down
// again once the library's transfers have ended.
#pragma once

#include "sdk/JavaPlayer.h"
#include "sdk/VmxJavaStandIn.h"
#include "sdk/vmxsdk/VmxTestControl.h"

namespace kivtest {

inline void StartVoiceStandIns() {
    sdk::JavaClass::Reset();
    sdk::JavaPlayer::SetCurrentActivity(sdk::JavaPlayer::DefaultActivity());
    sdk::VmxJavaStandIn::Reset();
    sdk::VmxJavaStandIn::Install();
    VmxTest_Reset();
    VmxTest_SetManualClock(1);
}

inline void StopVoiceStandIns() {
    VmxTest_WaitTransfers(10000);
    VmxTest_Reset();
    sdk::VmxJavaStandIn::Reset();
    sdk::JavaClass::Reset();
}

}  // namespace kivtest
