#pragma once

#include <QList>

namespace CameraDevice {

// Most arrival times a camera keeps: the frame rate spans at most 14 intervals.
inline constexpr int kMaxArrivalTimes = 15;

// Appends an arrival time (milliseconds) and drops the oldest beyond kMaxArrivalTimes.
void addArrivalTime(QList<qint64>& arrivalTimes, qint64 milliseconds);

// Frames per second over the arrival times held, oldest first: 1 with fewer than two,
// 0 when they all fall in the same millisecond (no interval to measure).
double framesPerSecond(const QList<qint64>& arrivalTimes);

}  // namespace CameraDevice
