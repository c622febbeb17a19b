#pragma once

#include <QList>

namespace CameraDevice {

// Most arrival times a camera keeps between frames.
inline constexpr int kMaxArrivalTimes = 15;

// Appends an arrival time (milliseconds) and drops the oldest beyond kMaxArrivalTimes.
void addArrivalTime(QList<qint64>& times, qint64 milliseconds);

// (n - 1) x 1000 / (last - first) over the kept times: 1 with fewer than two; equal first
// and last times count as one millisecond apart.
double frameRate(const QList<qint64>& times);

}  // namespace CameraDevice
