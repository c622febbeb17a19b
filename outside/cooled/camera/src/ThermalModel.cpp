/*
 * Moves the sensor temperature exponentially toward the equilibrium of the cooler drive, and
 * converts a temperature to the raw thermistor reading. temperature and setDrive both call advance
 * first, so the time before a drive change counts at the old drive.
 */
#include "ThermalModel.h"

#include <cmath>

#include <platform/Clock.h>
#include <qCam/CooledProtocol.h>

namespace outside::cooled {

ThermalModel::ThermalModel() : lastUpdateMs(platform::monotonicMs()) {}

void ThermalModel::advance()
{
    const std::uint64_t now = platform::monotonicMs();
    const double elapsed = static_cast<double>(now - lastUpdateMs);
    lastUpdateMs = now;
    // Full drive, 255, settles at 25 - 75 = -50 degrees.
    const double equilibrium = kAmbient - kFullCoolingDrop * currentDrive / 255.0;
    // The exact solution for a constant drive, so the result does not depend on how often it is
    // advanced.
    celsius = equilibrium + (celsius - equilibrium) * std::exp(-elapsed / kTimeConstantMs);
}

double ThermalModel::temperature()
{
    advance();
    return celsius;
}

void ThermalModel::setDrive(std::uint8_t drive)
{
    advance();
    currentDrive = drive;
}

std::int16_t thermistorReading(double celsius)
{
    using namespace qcam::protocol::thermistor;
    // Steinhart-Hart solved for ln R by Newton steps.
    const double inverse = 1.0 / (celsius + 273.15);
    double logR = std::log(10.0);
    for (int i = 0; i < 30; ++i) {
        const double f = kA + kB * logR + kC * logR * logR * logR - inverse;
        logR -= f / (kB + 3 * kC * logR * logR);
    }
    const double kiloOhms = std::exp(logR);
    // 10 kiloohms give 33 / 20 = 1.65 V, and so a reading of 24.
    const double volts = 33.0 / (kiloOhms + 10.0);
    return static_cast<std::int16_t>(std::lround((volts - 1.625) * 1000.0 / 1.024));
}

}  // namespace outside::cooled
