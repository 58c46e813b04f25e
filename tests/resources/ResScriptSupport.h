// The resource wrappers as the script-driven resource tests register them.
#pragma once

#include "lunex/LuaState.h"
#include "resources/FileUtilsWrap.h"
#include "resources/ResourceCacheWrap.h"
#include "resources/ResourceLoadModeWrap.h"
#include "resources/ResourceWrap.h"
#include "support/ScriptTestSupport.h"

namespace restest {

// File utilities, load modes, resources and the resource cache, inside "Framework".
inline void RegisterResourceWrappers(lunex::LuaState& L) {
    kivtest::RegisterInFramework(L, &Framework_Singleton_Framework_FileUtilsWrap::Register,
                                 &Framework_FileUtilsWrap::Register, &Framework_ResourceLoadModeWrap::Register,
                                 &Framework_ResourceWrap::Register,
                                 &Framework_Singleton_Framework_ResourceCacheWrap::Register,
                                 &Framework_ResourceCacheWrap::Register);
}

}  // namespace restest
