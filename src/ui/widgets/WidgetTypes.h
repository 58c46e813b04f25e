// Makes every widget type known to the type registry by name.
#pragma once

namespace Framework {

void RegisterWidgetTypes();

}  // namespace Framework
