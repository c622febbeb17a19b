#pragma once

// The "Control & Snapshot" page of a device shown as the page of a camera of another type,
// for the types no simulated camera stands for (3 and 6 capture nothing, 11 and 12 name no
// model): the pages component's own entry point, handed the library's exported operations
// with the camera type, chip version and row time of the stand-in type.

#include <QDialog>

namespace pagetest {

struct StandInType {
    int type;
    int chipVersion;
    double rowMicroseconds;  // of types 3 to 8; the camera's own at its window
};

// Shows the page of the opened, capture-initialised device; null, with a failure saying
// why, when it could not be shown. The index has no "Control & Snapshot" page yet.
QDialog* showControlPageAs(const StandInType& standIn, int index);

// The mode a stand-in page last handed YR_SetImageMirror; -1 before any.
int mirrorModeGiven();

}  // namespace pagetest
