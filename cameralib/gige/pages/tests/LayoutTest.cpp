// How the pages look: every text whole in its control at this machine's font, in both
// languages, the Chinese labels, digits-only edits.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>

#include "PageFixture.h"

using namespace pagetest;

namespace {

// Every text that a control shows is drawn whole inside it, and every control lies inside
// the window.
void expectNothingCutOff(QDialog* page, const char* language)
{
    // Adds the language to each failure below, since the same controls are checked once per
    // language.
    SCOPED_TRACE(language);
    const QRect window = page->rect();
    // Direct children only: geometry() is relative to the parent, so it can be compared with the
    // page's own rectangle only for them.
    for (QWidget* child : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const std::string name = child->objectName().toStdString() + " " + child->metaObject()->className();
        EXPECT_TRUE(window.contains(child->geometry())) << name;
        // The size the text needs, worked out per kind of control. For all but labels the height
        // is one line of the font, and for push buttons the width is the text plus a frame on both
        // sides, so roomier style margins are not demanded. Other kinds of control are checked for
        // their position only.
        QSize needed;
        if (auto* label = qobject_cast<QLabel*>(child))
            needed = label->sizeHint();
        else if (qobject_cast<QCheckBox*>(child) || qobject_cast<QRadioButton*>(child))
            needed = QSize(child->sizeHint().width(), child->fontMetrics().height());
        else if (auto* button = qobject_cast<QPushButton*>(child))
            needed = QSize(button->fontMetrics().horizontalAdvance(button->text()) +
                               2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth),
                           button->fontMetrics().height());
        else if (auto* group = qobject_cast<QGroupBox*>(child))
            needed = QSize(group->minimumSizeHint().width(), group->fontMetrics().height());
        else if (auto* list = qobject_cast<QComboBox*>(child))
            needed = QSize(list->sizeHint().width(), list->fontMetrics().height());
        else
            continue;
        EXPECT_LE(needed.width(), child->width()) << name;
        EXPECT_LE(needed.height(), child->height()) << name;
    }
}

TEST(Layout, EveryTextFitsItsControlInBothLanguages)
{
    PageFixture fixture("JX472DK");
    ASSERT_TRUE(fixture.ready());
    // This local name hides the control() helper, which is why the helper is called with its
    // namespace below.
    QDialog* control = fixture.showControlPage();
    QDialog* registers = fixture.showRegisterPage();
    ASSERT_NE(control, nullptr);
    ASSERT_NE(registers, nullptr);
    expectNothingCutOff(registers, "Read / Write");
    expectNothingCutOff(control, "English");
    // The button relabels the page in place, so the same window is measured again with the Chinese
    // texts.
    click(pagetest::control<QPushButton>(control, 1049));
    expectNothingCutOff(control, "Chinese");
}

TEST(Layout, TheLanguageButtonSwitchesTheLabels)
{
    PageFixture fixture("JX472DK");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    auto* language = control<QPushButton>(page, 1049);
    EXPECT_EQ(language->text(), QString::fromUtf8("English/中文"));
    const struct {
        int id;
        const char* english;
        const char* chinese;
    } labels[] = {{1034, "Color", "彩色/灰度"},
                  {1051, "Black Level Control", "黑电平控制"},
                  {1058, "Debouncer Time [t1]", "去抖动时间[t1]"},
                  {1066, "Frame/Sec. ", "触发帧率"},
                  {1037, "sw trigger", "软件触发"},
                  {2, "Exit", "退出"}};
    // Reads the label whatever kind of control has the id. A missing control passes through the
    // casts as null and gives an empty string, which matches no label in the table, so it is
    // reported as a failure and not a crash.
    const auto shown = [page](int id) {
        QWidget* widget = page->findChild<QWidget*>(QString::number(id));
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            return button->text();
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            return group->title();
        if (auto* label = qobject_cast<QLabel*>(widget))
            return label->text();
        return QString();
    };
    for (const auto& label : labels)
        EXPECT_EQ(shown(label.id), QString::fromUtf8(label.english)) << label.id;
    click(language);
    for (const auto& label : labels)
        EXPECT_EQ(shown(label.id), QString::fromUtf8(label.chinese)) << label.id;
    // A second click has to bring the English back, so the button is checked as a toggle and not
    // as a one-way switch.
    click(language);
    for (const auto& label : labels)
        EXPECT_EQ(shown(label.id), QString::fromUtf8(label.english)) << label.id;
}

TEST(Layout, NumberEditsTakeDigitsOnly)
{
    PageFixture fixture("JX472DK");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    // Edit 1002 is disabled in automatic black level mode and would take no keys, so manual mode
    // is chosen first.
    click(control<QRadioButton>(page, 1011));
    // The plus sign demands at least one digit, so an edit that ends up empty fails too.
    const QRegularExpression digits("^[0-9]+$");
    for (int id : {1002, 1014, 1017, 1020, 1024, 1028, 1031, 1042, 1046, 1108, 1110}) {
        auto* edit = control<QLineEdit>(page, id);
        // Mixes digits with a letter, a sign and a point. Only the pattern is checked and not the
        // number "12", because the edits have limits of their own. Enter is not pressed, so the
        // text is judged while it is still being edited.
        typeOver(edit, "1a-2.");
        EXPECT_TRUE(digits.match(edit->text()).hasMatch()) << id << ": " << edit->text().toStdString();
    }
}

}  // namespace
