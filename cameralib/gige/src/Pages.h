#pragma once

namespace yrgige {

// Destroys the "Control & Snapshot" page of the device index, when one was shown.
void destroyControlPage(int index);

}  // namespace yrgige
