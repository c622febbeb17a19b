/*
 * Starts the camera object from defaults overlaid by the current team, and writes 0 to register
 * 0x0100 on destruction where the model asks for it.
 */
#include "CommUsb.h"

#include <new>

namespace tqvorere {

CommUsb::CommUsb(const ModelData& model) : model(model), driver(model)
{
    workingExposure = 94;
    loadDefaults();
    runningAverage = aeTarget.load();
    readCurrentTeamIndex();
    readTeam(currentTeam);
    rebuildToneTable();
}

bool CommUsb::allocateIspBuffer()
{
    // On failure the old image is gone too.
    ispBuffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(frameWidth) * frameHeight * 3]);
    return ispBuffer != nullptr;
}

CommUsb::~CommUsb()
{
    if (model.standbyOnRelease && driver.isOpen())
        driver.writeRegister(0x0100, 0);
}

}  // namespace tqvorere
