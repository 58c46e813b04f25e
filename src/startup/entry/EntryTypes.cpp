/*
 * Registers the two starter components with the engine; a further starter needs its own line.
 */
#include "startup/entry/EntryTypes.h"

#include "engine/Type.h"
#include "startup/entry/KIVStarter.h"
#include "startup/entry/QuillanStarter.h"

namespace Kiv {

void RegisterEntryTypes() {
    engine::RegisterType<KIVStarter>();
    engine::RegisterType<QuillanStarter>();
}

}  // namespace Kiv
