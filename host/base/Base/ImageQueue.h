#pragma once

#include <QImage>
#include <QMutex>
#include <QQueue>

#include "BaseExport.h"

namespace Base {

// The host image queue: device plug-ins push frames from their own threads and emit
// updateFrame(); the host takes them on its GUI thread. Thread-safe.
class BASE_EXPORT ImageQueue {
public:
    int count() const;
    void pushOne(const QImage& image);
    // The oldest image, or a null image when the queue is empty.
    QImage takeOne();
    void clear();

private:
    mutable QMutex mutex;  // guards images
    QQueue<QImage> images;
};

}  // namespace Base

BASE_EXPORT Base::ImageQueue* YrBaseImageQueue();
