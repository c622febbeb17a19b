#pragma once

// The "Read / Write" page of one device index: reads and writes a single camera or sensor
// register. A value read shows in the Value edit.

#include <yrgige/PagesInterface.h>

#include "Dialog.h"

namespace yrgige::pages {

class RegisterPage : public DialogHandler {
public:
    RegisterPage(DialogControls& dialog, const LibraryAccess& library, int index);

    void initialise() override;
    void clicked(int id) override;

private:
    void read();
    void write();

    DialogControls& dialog;
    const LibraryAccess& library;
    const int index;
    int cameraAddressing = 0;  // 0 sensor registers, 1 camera registers
};

}  // namespace yrgige::pages
