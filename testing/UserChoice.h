#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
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

// Presses a check box, radio button or push button with the space bar, as a keyboard user
// does: a disabled button does nothing.
inline void pressButton(QAbstractButton* button)
{
    QTest::keyClick(button, Qt::Key_Space);
}

}  // namespace ovik::testing
