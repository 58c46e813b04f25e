// Script wrappers of the audio middleware stand-in: the integration's runtime manager (module
// SonraIntegration), the core module Sonra (results, DSPs, channel groups) and the studio module
// Sonra.Studio (system, banks, events, instances, buses and their enumerations).
//
// Calls answer the middleware's Result first and their out-values after it, as every out parameter
// does in scripts: `local result, desc = system:GetEvent("event:/ui/click", nil)`. An instance's
// script callback runs on the main thread: the middleware's thread only hands it to
// MainThreadRunner, so no script ever runs off the main thread.
#pragma once

#include "bindings/SonraTypes.h"
#include "lunex/LuaState.h"

struct SonraIntegration_RuntimeManagerWrap {
    static void Register(lunex::LuaState& L);
};
struct Sonra_ResultWrap {
    static void Register(lunex::LuaState& L);
};
struct Sonra_DspTypeWrap {
    static void Register(lunex::LuaState& L);
};
struct Sonra_DSPWrap {
    static void Register(lunex::LuaState& L);
};
struct Sonra_ChannelGroupWrap {
    static void Register(lunex::LuaState& L);
};
struct Sonra_Studio_SystemWrap {
    static void Register(lunex::LuaState& L);
};
struct Sonra_Studio_BankWrap {
    static void Register(lunex::LuaState& L);
};
struct Sonra_Studio_EventDescriptionWrap {
    static void Register(lunex::LuaState& L);
};
struct Sonra_Studio_EventInstanceWrap {
    static void Register(lunex::LuaState& L);
};
struct Sonra_Studio_BusWrap {
    static void Register(lunex::LuaState& L);
};
struct Sonra_Studio_EventCallbackTypeWrap {
    static void Register(lunex::LuaState& L);
};
struct Sonra_Studio_LoadBankFlagsWrap {
    static void Register(lunex::LuaState& L);
};
struct Sonra_Studio_LoadingStateWrap {
    static void Register(lunex::LuaState& L);
};
struct Sonra_Studio_StopModeWrap {
    static void Register(lunex::LuaState& L);
};
struct Sonra_Studio_PlaybackStateWrap {
    static void Register(lunex::LuaState& L);
};
