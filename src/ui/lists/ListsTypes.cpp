#include "ui/lists/ListsTypes.h"

#include "ui/lists/ScrollRectLoop.h"
#include "ui/lists/ScrollRectTransition.h"

namespace Framework {

void RegisterListsTypes() {
    engine::RegisterType<ScrollRectLoop>();
    engine::RegisterType<ScrollRectTransition>();
}

}  // namespace Framework
