/*
 * Hands the types of the recycling lists to the engine's type registry through one function, with
 * one RegisterType instantiation per type. The includes supply the declarations that those
 * instantiations name, so a new list type needs both its header and its line.
 */
#include "ui/lists/ListsTypes.h"

#include "ui/lists/CircleLoop.h"
#include "ui/lists/CircleLoopTransition.h"
#include "ui/lists/FoldableMenu.h"
#include "ui/lists/IrregularInfo.h"
#include "ui/lists/IrregularLoop.h"
#include "ui/lists/IrregularTransition.h"
#include "ui/lists/ScrollFocus.h"
#include "ui/lists/ScrollSlider.h"
#include "ui/lists/ScrollRectLoop.h"
#include "ui/lists/ScrollRectTransition.h"
#include "ui/lists/TreeInfo.h"
#include "ui/lists/TreeLoop.h"
#include "ui/lists/TreeTransition.h"

namespace Framework {

void RegisterListsTypes() {
    engine::RegisterType<ScrollRectLoop>();
    engine::RegisterType<ScrollRectTransition>();
    engine::RegisterType<TreeNodeInfo>();
    engine::RegisterType<TreeRootInfo>();
    engine::RegisterType<TreeLoop>();
    engine::RegisterType<TreeTransition>();
    engine::RegisterType<IrregularInfo>();
    engine::RegisterType<IrregularLoop>();
    engine::RegisterType<IrregularTransition>();
    engine::RegisterType<CircleLoop>();
    engine::RegisterType<CircleLoopTransition>();
    engine::RegisterType<Kiv::FoldableMenu>();
    engine::RegisterType<Kiv::ParentFoldableMenu>();
    // ScrollFocus is declared in the global namespace; ordinary outward name lookup finds it from
    // inside Framework without a qualifier.
    engine::RegisterType<ScrollFocus>();
    engine::RegisterType<ScrollSlider>();
    engine::RegisterType<ScrollRectLock>();
}

}  // namespace Framework
