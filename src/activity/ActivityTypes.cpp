#include "activity/ActivityTypes.h"

#include "activity/Logger.h"

namespace com::quorrel::tessaly {

void RegisterActivityTypes() {
    engine::RegisterType<LogHook>();
    engine::RegisterType<LogConsole>();
}

}  // namespace com::quorrel::tessaly
