// Script wrappers of the game-recording facade: Rekkon and RekkonHelper (global module), and the
// SDK's router, event ids, enumerations, time stamp and singleton bases (module RekkonAPI).
#pragma once

#include "lunex/LuaState.h"

struct RekkonWrap {
    static void Register(lunex::LuaState& L);
};
struct RekkonHelperWrap {
    static void Register(lunex::LuaState& L);
};
struct RekkonAPI_EventIDWrap {
    static void Register(lunex::LuaState& L);
};
struct RekkonAPI_EventRouterWrap {
    static void Register(lunex::LuaState& L);
};
struct RekkonAPI_SDKFeatureWrap {
    static void Register(lunex::LuaState& L);
};
struct RekkonAPI_LoginPlatformWrap {
    static void Register(lunex::LuaState& L);
};
struct RekkonAPI_VideoQualityWrap {
    static void Register(lunex::LuaState& L);
};
struct RekkonAPI_RecordingStartStatusWrap {
    static void Register(lunex::LuaState& L);
};
struct RekkonAPI_VideoShareTypeWrap {
    static void Register(lunex::LuaState& L);
};
struct RekkonAPI_SDKConfigWrap {
    static void Register(lunex::LuaState& L);
};
struct RekkonAPI_TimeStampPriorityWrap {
    static void Register(lunex::LuaState& L);
};
struct RekkonAPI_TimeStampWrap {
    static void Register(lunex::LuaState& L);
};
struct RekkonAPI_Singleton_RekkonWrap {
    static void Register(lunex::LuaState& L);
};
struct RekkonAPI_Singleton_RekkonAPI_EventRouterWrap {
    static void Register(lunex::LuaState& L);
};
