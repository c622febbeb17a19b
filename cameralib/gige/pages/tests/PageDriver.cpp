/*
 * Finds pages among the application's top-level windows and sends their controls mouse and key
 * events through QTest, so that the pages' own handlers run as they would for a user. Text goes in
 * either as one paste or key by key, and Return ends the entry. The checks in the void helpers end
 * only the helper, so the calling test runs on after a failure. Results that arrive later are
 * awaited by polling while events are processed, and the frames a simulated camera received are
 * filtered into comparable commands.
 */
#include "PageDriver.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>

#include <yrgige/Protocol.h>

#include "UserChoice.h"

namespace pagetest {

namespace {

constexpr int kPatienceMs = 10000;

QDialog* pageNamed(const char* name, int index)
{
    // Hidden pages are found too. The name is compared first because a window without the property
    // would read as index 0.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String(name) && window->property("deviceIndex").toInt() == index)
            return qobject_cast<QDialog*>(window);
    return nullptr;
}

}  // namespace

QDialog* controlPage(int index)
{
    return pageNamed("ControlSnapshotPage", index);
}

QDialog* registerPage(int index)
{
    return pageNamed("RegisterPage", index);
}

void click(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    // A click on a hidden or disabled button would have no effect, and the test would fail later
    // with a less clear message.
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

void paste(QLineEdit* edit, const QString& text)
{
    ASSERT_NE(edit, nullptr);
    QApplication::clipboard()->setText(text);
    // Selects everything first, so that the paste replaces the old text and does not add to it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

void typeOver(QLineEdit* edit, const QString& text)
{
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

void pasteAndEnter(QLineEdit* edit, const QString& text)
{
    ASSERT_NE(edit, nullptr);
    paste(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

void typeAndEnter(QLineEdit* edit, const QString& text)
{
    ASSERT_NE(edit, nullptr);
    typeOver(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

void choose(QComboBox* list, const QString& item)
{
    ASSERT_TRUE(ovik::testing::chooseFromList(list, item));
}

void press(QSlider* slider, int key, int times)
{
    ASSERT_NE(slider, nullptr);
    for (int i = 0; i < times; ++i)
        QTest::keyClick(slider, Qt::Key(key));
}

void clickArrow(QWidget* page, int id, const char* arrow)
{
    QWidget* upDown = control<QWidget>(page, id);
    ASSERT_NE(upDown, nullptr);
    auto* button = upDown->findChild<QToolButton*>(QLatin1String(arrow));
    ASSERT_NE(button, nullptr) << arrow;
    QTest::mouseClick(button, Qt::LeftButton);
}

QMessageBox* shownMessageBox(QWidget* page)
{
    // A closed message box may still be a child of the page, so only a visible one counts.
    for (QMessageBox* box : page->findChildren<QMessageBox*>())
        if (box->isVisible())
            return box;
    return nullptr;
}

bool eventually(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the first wait, so one that already holds returns at once,
    // without processing events.
    while (!done()) {
        if (clock.elapsed() > kPatienceMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

std::vector<Command> commands(const outside::gige::SimulatedCamera& camera)
{
    namespace p = yrgige::protocol;
    std::vector<Command> found;
    for (const std::vector<uint8_t>& frame : camera.requests()) {
        // A shorter frame has no complete tag, and the range below would run past its end.
        if (frame.size() < p::kBodyOffset)
            continue;
        const std::string tag(frame.begin() + p::kTagOffset, frame.begin() + p::kBodyOffset);
        // Keeps frames whose tag starts with "ZZZ", but leaves out the sensor accesses, so they do
        // not show up among the commands.
        if (tag.compare(0, 3, "ZZZ") != 0 || tag == std::string(p::kSensorAccess, 4))
            continue;
        found.push_back({tag, std::vector<uint8_t>(frame.begin() + p::kBodyOffset, frame.end())});
    }
    return found;
}

std::ostream& operator<<(std::ostream& out, const Command& command)
{
    out << '"';
    // Printable characters appear as they are and other bytes in hexadecimal, so a code byte 0x05
    // is shown as \x5. The cast to uint8_t keeps a byte such as 0xF0 from being widened as a
    // negative number.
    for (char c : command.tag)
        if (c >= 0x20 && c < 0x7F)
            out << c;
        else
            out << "\\x" << std::hex << int(uint8_t(c)) << std::dec;
    out << "\" {";
    for (uint8_t byte : command.body)
        out << " 0x" << std::hex << int(byte) << std::dec;
    return out << " }";
}

}  // namespace pagetest
