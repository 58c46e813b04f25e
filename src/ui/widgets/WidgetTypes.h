// Makes every widget type known to the type registry by name.
#pragma once

namespace Kiv {

// Also adds what the UI dump shows of toggles ("on"), switches ("switch"), tab rows
// ("selected") and rich texts ("text").
void RegisterWidgetTypes();
// The UI dump's part alone (once per process, however often called).
void RegisterWidgetDescribers();

}  // namespace Kiv
