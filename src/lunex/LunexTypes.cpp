/*
 * Passes five runtime classes to engine::RegisterType in one call; another class joins them by
 * gaining its own line in the function.
 */
#include "lunex/LunexTypes.h"

#include "lunex/Delegate.h"
#include "lunex/FrameLooper.h"
#include "lunex/LuaSentry.h"
#include "lunex/ScriptServer.h"
#include "lunex/StringDictionary.h"

namespace lunex {

void RegisterLunexTypes() {
    engine::RegisterType<FrameLooper>();
    engine::RegisterType<ScriptServerDriver>();
    engine::RegisterType<LuaSentry>();
    engine::RegisterType<EventObject>();
    engine::RegisterType<StringDictionary>();
}

}  // namespace lunex
