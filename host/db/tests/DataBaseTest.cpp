/*
 * Checks who owns measurement objects and how a rectangle keeps its shape and marks. A database
 * takes over an object on a successful add and deletes it on removal or on its own destruction,
 * which the tests follow through a counter raised in the object's destructor. The rectangle tests
 * work without a database.
 */
#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>

#include "Db/DataBase.h"
#include "Db/DbObject.h"
#include "Db/MeasureRect.h"

namespace {

// Counts its own destruction, to follow who deletes a measurement object.
class TrackedRect : public Db::MeasureRect {
public:
    // Keeps a reference to the counter, which must therefore outlive the object.
    TrackedRect(int& deletions)
        : Db::MeasureRect(QPointF(1, 2), QPointF(3, 4), nullptr)
        , deleted(deletions)
    {
    }
    ~TrackedRect() override { ++deleted; }

private:
    int& deleted;
};

}  // namespace

TEST(DataBase, HoldsWhatIsAddedAndDeletesWhatIsRemoved)
{
    Db::DataBase database;
    QSignalSpy added(&database, &Db::DataBase::objectAdded);
    QSignalSpy removed(&database, &Db::DataBase::objectRemoved);
    int deletions = 0;
    auto* rect = new TrackedRect(deletions);

    EXPECT_TRUE(database.addObject(rect));
    EXPECT_FALSE(database.addObject(rect)) << "the same object was added twice";
    EXPECT_FALSE(database.addObject(nullptr));
    EXPECT_EQ(database.objects(), QList<Db::DbObject*>{rect});
    EXPECT_EQ(rect->scene(), database.scene());
    EXPECT_EQ(added.count(), 1);

    // Removal deletes the object, so rect dangles from here on and only the counter and the
    // database are read.
    EXPECT_TRUE(database.removeObject(rect));
    EXPECT_EQ(deletions, 1);
    EXPECT_TRUE(database.objects().isEmpty());
    EXPECT_TRUE(database.scene()->items().isEmpty());
    EXPECT_EQ(removed.count(), 1);
}

TEST(DataBase, RemovingAnObjectItDoesNotHoldDeletesNothing)
{
    Db::DataBase database;
    int deletions = 0;
    // Lives on the stack, so a delete by the database would be invalid; the count is read before
    // its own destructor raises it.
    TrackedRect outside(deletions);
    EXPECT_FALSE(database.removeObject(&outside));
    EXPECT_FALSE(database.removeObject(nullptr));
    EXPECT_EQ(deletions, 0);
}

TEST(DataBase, DestroyingTheDataBaseDeletesTheObjectsItHolds)
{
    // Declared outside the inner scope because the database's destructor deletes both objects and
    // each writes to the counter.
    int deletions = 0;
    QPointer<Db::DataBase> weak;
    {
        Db::DataBase database;
        weak = &database;
        database.addObject(new TrackedRect(deletions));
        database.addObject(new TrackedRect(deletions));
    }
    EXPECT_TRUE(weak.isNull());
    EXPECT_EQ(deletions, 2);
}

TEST(DataBase, SelectabilityAppliesToHeldAndLaterObjects)
{
    Db::DataBase database;
    auto* first = new Db::MeasureRect(QPointF(0, 0), QPointF(5, 5), nullptr);
    database.addObject(first);
    EXPECT_TRUE(first->flags() & QGraphicsItem::ItemIsSelectable);
    // Selected beforehand so that switching selectability off can be seen to drop an existing
    // selection too.
    first->setSelected(true);

    database.setAllSelectable(false);
    EXPECT_FALSE(first->flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_FALSE(first->isSelected());
    auto* second = new Db::MeasureRect(QPointF(0, 0), QPointF(5, 5), nullptr);
    database.addObject(second);
    EXPECT_FALSE(second->flags() & QGraphicsItem::ItemIsSelectable);

    database.setAllSelectable(true);
    EXPECT_TRUE(first->flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_TRUE(second->flags() & QGraphicsItem::ItemIsSelectable);
}

TEST(MeasureRect, SpansItsCornersInAnyOrder)
{
    const struct {
        QPointF first;
        QPointF second;
        QRectF rect;
    } cases[] = {
        {{10, 20}, {10, 20}, {10, 20, 0, 0}},
        {{10, 20}, {30, 60}, {10, 20, 20, 40}},
        {{30, 60}, {10, 20}, {10, 20, 20, 40}},
        {{30, 20}, {10, 60}, {10, 20, 20, 40}},
    };
    for (const auto& c : cases) {
        // Starts with no extent, so the spanned size can only come from reset: (30, 60) to (10,
        // 20) gives left 10, top 20, width 20, height 40.
        Db::MeasureRect rect(c.first, c.first, nullptr);
        rect.reset(c.first, c.second);
        EXPECT_EQ(rect.rect(), c.rect);
        // QRectF::contains is false for a rectangle without area, so even the case with equal
        // corners needs a bounding rectangle larger than the point.
        EXPECT_TRUE(rect.boundingRect().contains(c.rect.topLeft()));
        EXPECT_TRUE(rect.boundingRect().contains(c.rect.bottomRight()));
    }
}

TEST(MeasureRect, TextAndTemporaryMarksAreKept)
{
    Db::MeasureRect rect(QPointF(0, 0), QPointF(40, 30), nullptr);
    EXPECT_TRUE(rect.isTextVisible());
    EXPECT_FALSE(rect.isTemp());
    // Taken while the text is visible, to check below that hiding it doesn't extend the bounds.
    const QRectF withText = rect.boundingRect();
    rect.setTextVisible(false);
    rect.setTemp(true);
    EXPECT_FALSE(rect.isTextVisible());
    EXPECT_TRUE(rect.isTemp());
    EXPECT_TRUE(withText.contains(rect.boundingRect()));

    QImage canvas(64, 64, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // Moves the left edge from x 0 to column 2, so pixel (2, 15) lies on it at item height 13,
    // away from the corners at 0 and 30.
    painter.translate(2, 2);
    rect.paint(&painter, nullptr, nullptr);
    painter.end();
    EXPECT_NE(canvas.pixelColor(2, 15).alpha(), 0) << "the rectangle's left edge was not drawn";
}
