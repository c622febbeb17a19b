#pragma once

#include <cstdint>

#include "CameraRecord.h"

namespace qcam {

// Degrees Celsius of a raw thermistor reading; kInvalidTemperature when it is invalid.
inline constexpr double kInvalidTemperature = 100.0;
double temperatureFromReading(std::int16_t raw);

// Stops cooling and joins the regulation thread.
void stopCooling(Camera& camera);

}  // namespace qcam
