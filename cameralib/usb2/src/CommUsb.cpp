#include "CommUsb.h"

namespace tqvorere {

CommUsb::CommUsb(const ModelData& model)
    : model(model),
      driver(model),
      ispBuffer(new uint8_t[static_cast<size_t>(model.fullWidth) * model.fullHeight * 3])
{
    workingExposure = 94;
    loadDefaults();
    runningAverage = aeTarget.load();
    readCurrentTeamIndex();
    readTeam(currentTeam);
    rebuildToneTable();
}

CommUsb::~CommUsb()
{
    if (model.standbyOnRelease && driver.isOpen())
        driver.writeRegister(0x0100, 0);
}

}  // namespace tqvorere
