/*
 * Passes images on in first-in, first-out order, with one mutex held around every access to the
 * queue.
 */
#include "Base/ImageQueue.h"

namespace Base {

int ImageQueue::count() const
{
    QMutexLocker lock(&mutex);
    return images.size();
}

void ImageQueue::pushOne(const QImage& image)
{
    QMutexLocker lock(&mutex);
    images.enqueue(image);
}

QImage ImageQueue::takeOne()
{
    QMutexLocker lock(&mutex);
    // Test and removal share one lock, so no other taker can empty the queue in between.
    return images.isEmpty() ? QImage() : images.dequeue();
}

void ImageQueue::clear()
{
    QMutexLocker lock(&mutex);
    images.clear();
}

}  // namespace Base

Base::ImageQueue* YrBaseImageQueue()
{
    static Base::ImageQueue queue;
    return &queue;
}
