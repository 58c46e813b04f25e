// Script registration of the analytics reporter: class QDM.IQDataMaster (its Instance and the
// report functions) and enumeration QDM.QLogPriority, into the module that is open.
#pragma once

#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "platform/QDataMaster.h"

LUNEX_ENUM(QDM::QLogPriority, "QDM.QLogPriority");

struct QDM_IQDataMasterWrap {
    static void Register(lunex::LuaState& L);
};

struct QDM_QLogPriorityWrap {
    static void Register(lunex::LuaState& L);
};
