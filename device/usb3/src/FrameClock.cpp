/*
 * Keeps a short window of frame arrival times and derives the frame rate from it.
 */
#include "FrameClock.h"

namespace CameraDevice {

void addArrivalTime(QList<qint64>& arrivalTimes, qint64 milliseconds)
{
    arrivalTimes.append(milliseconds);
    while (arrivalTimes.size() > kMaxArrivalTimes)
        arrivalTimes.removeFirst();
}

double framesPerSecond(const QList<qint64>& arrivalTimes)
{
    if (arrivalTimes.size() < 2)
        return 1.0;
    const qint64 span = arrivalTimes.last() - arrivalTimes.first();
    if (span <= 0)
        return 0.0;
    // Fifteen arrivals 40 ms apart span 560 ms: 14 * 1000 / 560 = 25.
    return (arrivalTimes.size() - 1) * 1000.0 / static_cast<double>(span);
}

}  // namespace CameraDevice
