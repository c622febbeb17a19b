#pragma once

#include <cstdint>

namespace tqvorere {

class CommUsb;

// The sensor start, mode programming and clock programming of one sensor family. Each
// stops at the first request the camera does not take and reports it (0 or false).
struct SensorProgram {
    int (*startSensor)(CommUsb& camera, int index);
    bool (*programMode)(CommUsb& camera, int index);
    bool (*programFrameSpeed)(CommUsb& camera, int speed);
    bool modeProgrammedByStart;  // otherwise the start-up programs the mode after the start
};

const SensorProgram& quarvelProgram();
const SensorProgram& dennorProgram();
const SensorProgram& pellitProgram();

}  // namespace tqvorere
