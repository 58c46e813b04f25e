// Script wrappers of the module's own classes for its scripts, each into the module that is open:
// com.quorrel.tessaly.DraggableButton (the drag handlers and onDrag), its DragEvent (the typed
// event bridge) and com.quorrel.tessaly.Logger.
#pragma once

#include "lunex/LuaState.h"

struct com_quorrel_tessaly_DraggableButtonWrap {
    static void Register(lunex::LuaState& L);
};
// Opens the class table "DraggableButton" itself.
struct com_quorrel_tessaly_DraggableButton_DragEventWrap {
    static void Register(lunex::LuaState& L);
};
struct com_quorrel_tessaly_LoggerWrap {
    static void Register(lunex::LuaState& L);
};
