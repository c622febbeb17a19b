/*
 * Checks that the image queue is first in, first out, and gives a null image when empty. Each test
 * image carries its number as text, which is read back after the take to prove the order. One test
 * uses a local queue, the other the shared one with a second thread pushing.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <thread>

#include "Base/ImageQueue.h"

namespace {

QImage numbered(int number)
{
    QImage image(4, 2, QImage::Format_RGB888);
    image.fill(QColor(number % 256, 0, 0));
    // The colour repeats after 256 images, so only the text identifies each of the 500.
    image.setText(QStringLiteral("n"), QString::number(number));
    return image;
}

}  // namespace

TEST(ImageQueue, HandsOutImagesOldestFirstAndNullWhenEmpty)
{
    Base::ImageQueue queue;
    EXPECT_EQ(queue.count(), 0);
    EXPECT_TRUE(queue.takeOne().isNull());
    for (int i = 0; i < 3; ++i)
        queue.pushOne(numbered(i));
    EXPECT_EQ(queue.count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(queue.takeOne().text(QStringLiteral("n")), QString::number(i));
    EXPECT_TRUE(queue.takeOne().isNull());
    queue.pushOne(numbered(7));
    queue.clear();
    EXPECT_EQ(queue.count(), 0);
}

TEST(ImageQueue, ImagesPushedOnAnotherThreadArriveInOrder)
{
    Base::ImageQueue& queue = *YrBaseImageQueue();
    // The queue is shared, so leftovers from elsewhere would upset the numbering.
    queue.clear();
    constexpr int kImages = 500;
    std::thread producer([&queue] {
        for (int i = 0; i < kImages; ++i)
            queue.pushOne(numbered(i));
    });
    int expected = 0;
    while (expected < kImages) {
        const QImage image = queue.takeOne();
        // Null here only means the producer has not caught up, so the loop tries again.
        if (image.isNull()) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(image.text(QStringLiteral("n")), QString::number(expected));
        ++expected;
    }
    producer.join();
    EXPECT_EQ(queue.count(), 0);
}
