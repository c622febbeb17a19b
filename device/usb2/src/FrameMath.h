#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>

namespace CameraDevice {

// Most arrival times a camera record keeps, so the rate spans at most 14 intervals.
inline constexpr int kMaxFrameStamps = 15;

// Frames per second over the held arrival times (milliseconds, oldest first): 1.0 with
// fewer than two; equal first and last times count as one millisecond apart.
double frameRate(const QList<qint64>& stamps);

// Appends an arrival time and drops the oldest beyond kMaxFrameStamps.
void addFrameStamp(QList<qint64>& stamps, qint64 milliseconds);

// The library's RGB24 result (blue, green, red; packed rows of 3 x width bytes) copied
// row by row into an RGB888 image (red first, rows padded to 4 bytes), keeping the row
// order. frame is reallocated only when its size or format differs.
void copyLibraryRgb(const unsigned char* bgr, int width, int height, QImage& frame);

// The region at the mirror image of `region` in a frame of that size, mirrored across the
// orientations given. A region inside the frame stays inside; one that reaches past an
// edge reaches past the opposite edge.
QRect mirroredRegion(const QRect& region, QSize frame, Qt::Orientations mirrors);

// The header of a raw snapshot: width and height as little-endian 16-bit values.
QByteArray rawSnapshotHeader(int width, int height);

}  // namespace CameraDevice
