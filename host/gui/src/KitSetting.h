#pragma once

namespace Gui {

// The kit switch (YrBaseIsUseZel) as remembered in the application settings.
void restoreKitSwitch();
void rememberKitSwitch(bool useZel);

}  // namespace Gui
