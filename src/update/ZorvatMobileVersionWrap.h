// Script registration of the update stages: enumeration
// ZorvatMobile.ZorvatMobileVersionCallBack.VERSIONSTAGE, into the module that is open.
#pragma once

#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "update/ZorvatMobileVersion.h"

LUNEX_ENUM(ZorvatMobile::ZorvatMobileVersionCallBack::VERSIONSTAGE,
           "ZorvatMobile.ZorvatMobileVersionCallBack.VERSIONSTAGE");

struct ZorvatMobile_ZorvatMobileVersionCallBack_VERSIONSTAGEWrap {
    static void Register(lunex::LuaState& L);
};
