#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QString>
#include <QTest>

namespace ovik::testing {

// Picks an entry of a drop-down list as a user does with the keyboard: opens the list,
// moves to the entry and takes it with Return.
inline ::testing::AssertionResult chooseFromList(QComboBox* list, int entry)
{
    if (list == nullptr || entry < 0 || entry >= list->count())
        return ::testing::AssertionFailure() << "no entry " << entry << " to choose";
    QTest::keyClick(list, Qt::Key_F4);
    QAbstractItemView* view = list->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, 10000))
        return ::testing::AssertionFailure() << "the list did not open";
    int row = view->currentIndex().row();
    for (; row < entry; ++row)
        QTest::keyClick(view, Qt::Key_Down);
    for (; row > entry; --row)
        QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Return);
    if (!QTest::qWaitFor([view] { return !view->isVisible(); }, 10000))
        return ::testing::AssertionFailure() << "the list did not close";
    return ::testing::AssertionSuccess();
}

// Picks the entry with this text, as above.
inline ::testing::AssertionResult chooseFromList(QComboBox* list, const QString& entry)
{
    if (list == nullptr)
        return ::testing::AssertionFailure() << "no list to choose \"" << entry.toStdString() << "\" from";
    const int index = list->findText(entry);
    if (index < 0)
        return ::testing::AssertionFailure() << "no entry \"" << entry.toStdString() << "\" to choose";
    return chooseFromList(list, index);
}

// Presses a check box, radio button or push button with the space bar, as a keyboard user
// does: a disabled button does nothing.
inline void pressButton(QAbstractButton* button)
{
    QTest::keyClick(button, Qt::Key_Space);
}

}  // namespace ovik::testing
