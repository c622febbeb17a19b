#pragma once

#include "BaseExport.h"

class QWidget;

// The host's main window, the parent of the feature plug-ins' windows; null while the
// host shows none. The host's window enters itself while it lives.
BASE_EXPORT QWidget* YrBaseMainWindow();
BASE_EXPORT void YrBaseSetMainWindow(QWidget* window);
