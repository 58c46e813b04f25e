#include "ui/lists/ListsTypes.h"

#include "ui/lists/ScrollRectLoop.h"

namespace Framework {

void RegisterListsTypes() {
    engine::RegisterType<ScrollRectLoop>();
}

}  // namespace Framework
