#pragma once

namespace Kiv {

// Registers the widget types by name.
void RegisterWidgetTypes();

}  // namespace Kiv
