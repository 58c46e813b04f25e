// Script wrapper of the test robot's facade (module Halvane.HRobot).
#pragma once

#include "cloud/HRobotEngine.h"
#include "lunex/LuaState.h"

struct Halvane_HRobot_HRobotEngineWrap {
    static void Register(lunex::LuaState& L);
};
