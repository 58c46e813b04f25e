#include "activity/ActivityTypes.h"

#include "activity/DraggableButton.h"
#include "activity/ImagePartner.h"
#include "activity/Logger.h"
#include "activity/Tessaly.h"

namespace com::quorrel::tessaly {

void RegisterActivityTypes() {
    engine::RegisterType<LogHook>();
    engine::RegisterType<LogConsole>();
    engine::RegisterType<DragEvent>();
    engine::RegisterType<DraggableButton>();
    engine::RegisterType<ImagePartner>();
    engine::RegisterType<Tessaly>();
}

}  // namespace com::quorrel::tessaly
