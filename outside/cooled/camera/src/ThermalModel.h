#pragma once

#include <cstdint>

namespace outside::cooled {

// The sensor's temperature under a thermoelectric cooler: first order toward the
// equilibrium of the current drive, on the platform clock (so tests can run it on a fake
// one). Not thread-safe; its owner locks.
class ThermalModel {
public:
    ThermalModel();
    double temperature();  // degrees Celsius, advanced to now
    void setDrive(std::uint8_t drive);
    std::uint8_t drive() const { return currentDrive; }

    static constexpr double kAmbient = 25.0;
    static constexpr double kFullCoolingDrop = 75.0;  // degrees below ambient at full drive
    static constexpr double kTimeConstantMs = 20000.0;

private:
    void advance();
    double celsius = kAmbient;
    std::uint8_t currentDrive = 0;
    std::uint64_t lastUpdateMs;
};

// The raw reading of the camera's thermistor divider for a temperature (the inverse of
// the library's conversion).
std::int16_t thermistorReading(double celsius);

}  // namespace outside::cooled
