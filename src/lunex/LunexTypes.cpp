#include "lunex/LunexTypes.h"

#include "lunex/Delegate.h"
#include "lunex/FrameLooper.h"

namespace lunex {

void RegisterLunexTypes() {
    engine::RegisterType<FrameLooper>();
    engine::RegisterType<EventObject>();
}

}  // namespace lunex
