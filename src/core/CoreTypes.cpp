/*
 * Passes the core utility types to engine::RegisterType, one call per type.
 */
#include "core/CoreTypes.h"

#include "core/CLogger.h"
#include "core/ColorUtil.h"
#include "core/DirtyWordFilter.h"
#include "core/EventCenter.h"
#include "core/GeometryUtil.h"
#include "core/LayerUtil.h"
#include "core/MainThreadRunner.h"
#include "core/NativeMgr.h"
#include "core/SceneNodeUtil.h"
#include "core/Scheduler.h"
#include "core/TransformUtil.h"
#include "core/UIEventUtil.h"

namespace Framework {

// Each call names a class as a template argument, so a new type needs its header included above as
// well as a line here.
void RegisterCoreTypes() {
    engine::RegisterType<CLogger>();
    engine::RegisterType<MainThreadRunner>();
    engine::RegisterType<LayerUtil>();
    engine::RegisterType<SceneNodeUtil>();
    engine::RegisterType<UIEventUtil>();
    // Event is declared in core/EventCenter.h; EventCenter itself is not registered here.
    engine::RegisterType<Event>();
    engine::RegisterType<DirtyWordFilter>();
    engine::RegisterType<TransformUtil>();
    engine::RegisterType<Scheduler>();
    engine::RegisterType<ColorUtil>();
    engine::RegisterType<NativeMgr>();
    engine::RegisterType<GeometryUtil>();
}

}  // namespace Framework
