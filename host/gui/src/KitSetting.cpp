/*
 * Keeps the kit switch and its stored setting in step; with nothing stored, restoring leaves the
 * switch as it is.
 */
#include "KitSetting.h"

#include <Base/AppConfig.h>
#include <Base/KitSwitch.h>

namespace {

const char kUseZelKey[] = "UseZel";

}  // namespace

namespace Gui {

void restoreKitSwitch()
{
    YrBaseSetUseZel(YrBaseAppConfig()->value(QLatin1String(kUseZelKey), YrBaseIsUseZel()).toBool());
}

void rememberKitSwitch(bool useZel)
{
    YrBaseSetUseZel(useZel);
    YrBaseAppConfig()->setValue(QLatin1String(kUseZelKey), useZel);
}

}  // namespace Gui
