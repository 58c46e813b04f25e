// The registries of the activity module's own script state, found by name
// ("com.quorrel.tessaly.BindVantor", "...BindVantorUI", "...BindCustom", in that order) through
// the named entries (operation "GetBindList", NamedEntries.h). Each list holds one action per
// class, bases first; a class the stand-ins do not model is a commented line at its place. The
// state's true-first convention applies to all of them (lunex::ScriptServer).
#pragma once

#include "lunex/ScriptServer.h"

namespace com::quorrel::tessaly {

// The engine's classes.
struct BindVantor {
    static lunex::ScriptServer::BindList GetBindList();
};
// The engine's user-interface classes, their events and enumerations.
struct BindVantorUI {
    static lunex::ScriptServer::BindList GetBindList();
};
// The module's own classes and the platform types its scripts use.
struct BindCustom {
    static lunex::ScriptServer::BindList GetBindList();
};

}  // namespace com::quorrel::tessaly
