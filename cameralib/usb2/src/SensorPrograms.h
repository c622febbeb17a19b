#pragma once

#include <cstdint>

namespace tqvorere {

class CommUsb;

// The sensor start, mode programming and clock programming of one sensor family.
struct SensorProgram {
    int (*startSensor)(CommUsb& camera, int index);
    void (*programMode)(CommUsb& camera, int index);
    void (*programFrameSpeed)(CommUsb& camera, int speed);
    bool modeProgrammedByStart;  // otherwise the start-up programs the mode after the start
};

const SensorProgram& quarvelProgram();
const SensorProgram& dennorProgram();
const SensorProgram& pellitProgram();

}  // namespace tqvorere
