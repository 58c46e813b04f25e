#include "bindings/AllTypes.h"

#include "cloud/CloudTypes.h"
#include "core/CoreTypes.h"
#include "engine/EngineTypes.h"
#include "lunex/LunexTypes.h"
#include "net/NetTypes.h"
#include "resources/ResourceTypes.h"
#include "startup/StartupTypes.h"
#include "world/WorldTypes.h"

namespace Framework {

void RegisterAllTypes() {
    engine::RegisterEngineTypes();
    lunex::RegisterLunexTypes();
    RegisterCoreTypes();
    RegisterStartupTypes();
    RegisterResourceTypes();
    RegisterNetTypes();
    Halvane::RegisterCloudTypes();
    RegisterWorldTypes();
}

}  // namespace Framework
