/*
 * Stateless helpers for a camera's frames: a short window of arrival times and the rate over it,
 * pixel copying, region mirroring and the size header of a raw file.
 */
#include "FrameMath.h"

#include "FrameImage.h"

#include <QtEndian>

#include <algorithm>

namespace CameraDevice {

double frameRate(const QList<qint64>& stamps)
{
    if (stamps.size() < 2)
        return 1.0;
    const qint64 span = std::max<qint64>(1, stamps.last() - stamps.first());
    // Fifteen stamps that lie 40 ms apart span 560 ms, so 14 * 1000 / 560 gives 25 frames per
    // second.
    return (stamps.size() - 1) * 1000.0 / static_cast<double>(span);
}

void addFrameStamp(QList<qint64>& stamps, qint64 milliseconds)
{
    stamps.append(milliseconds);
    while (stamps.size() > kMaxFrameStamps)
        stamps.removeFirst();
}

void copyLibraryRgb(const unsigned char* bgr, int width, int height, QImage& frame)
{
    if (frame.size() != QSize(width, height) || frame.format() != QImage::Format_RGB888)
        frame = QImage(width, height, QImage::Format_RGB888);
    topDownBgrToRgb(bgr, width * 3, frame);
}

QRect mirroredRegion(const QRect& region, QSize frame, Qt::Orientations mirrors)
{
    // The size stays and only the corner moves: in a frame 100 wide, x 10 with width 20 becomes
    // 100 - 10 - 20 = 70.
    QRect mirrored = region;
    if (mirrors & Qt::Horizontal)
        mirrored.moveLeft(frame.width() - region.x() - region.width());
    if (mirrors & Qt::Vertical)
        mirrored.moveTop(frame.height() - region.y() - region.height());
    return mirrored;
}

QByteArray rawSnapshotHeader(int width, int height)
{
    QByteArray header(4, '\0');
    qToLittleEndian<quint16>(static_cast<quint16>(width), header.data());
    qToLittleEndian<quint16>(static_cast<quint16>(height), header.data() + 2);
    return header;
}

}  // namespace CameraDevice
