/*
 * Keeps a sliding window of frame arrival times and derives the frame rate from its two ends.
 */
#include "FrameRate.h"

#include <algorithm>

namespace CameraDevice {

void addArrivalTime(QList<qint64>& times, qint64 milliseconds)
{
    times.append(milliseconds);
    while (times.size() > kMaxArrivalTimes)
        times.removeFirst();
}

double frameRate(const QList<qint64>& times)
{
    if (times.size() < 2)
        return 1.0;
    const qint64 span = std::max<qint64>(1, times.last() - times.first());
    // Fifteen times spanning 700 ms hold 14 intervals: 14 * 1000 / 700 = 20.
    return (times.size() - 1) * 1000.0 / static_cast<double>(span);
}

}  // namespace CameraDevice
