/*
 * Builds the window from its template, passes what the user does on to the page logic, and gives
 * that logic access to the controls by id. Signals arrive through notify(), which calls the
 * handler and then refits the layout if texts changed. Construction makes the widgets, and start()
 * has to follow, as notifications are dropped while there is no handler. Calls with an id that has
 * no widget, or one of the wrong kind, change no control and read as empty, false, -1 or 0.
 */
#include "TemplateDialog.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QStyle>

#include <platform/MessageBox.h>

#include "UpDown.h"

namespace yrgige::pages {

namespace {

// Windows measures dialog units on the average width of these letters.
const char* const kAverageWidthSample = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// A horizontal dialog unit is a quarter of the average character width, a vertical one an eighth
// of the line height.
constexpr qreal kQuartersPerCharacter = 4.0;
constexpr qreal kEighthsPerLine = 8.0;

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.c_str(), int(text.size()));
}

}  // namespace

// The template is kept by reference for its caption and size, so it has to outlive the dialog;
// both page templates are static.
TemplateDialog::TemplateDialog(const DialogTemplate& dialogLayout) : layout(dialogLayout)
{
    setWindowTitle(QString::fromUtf8(layout.caption));
    for (const ControlTemplate& control : layout.controls) {
        QWidget* widget = create(control);
        // Controls with a negative id are fixed decoration: they are placed and sized, but cannot
        // be looked up and raise no notifications.
        if (control.id >= 0) {
            widget->setObjectName(QString::number(control.id));
            byId.emplace(control.id, widget);
        }
        widget->setVisible((control.flags & kHidden) == 0);
        widget->setEnabled((control.flags & kDisabled) == 0);
        placed.push_back({widget, control});
        connectNotifications(widget, control);
    }
    // Frames are drawn beneath the controls they hold.
    for (const Placed& item : placed)
        if (item.layout.kind == ControlKind::Group)
            item.widget->lower();
}

TemplateDialog::~TemplateDialog()
{
    // The child widgets are deleted by the base class, after byId, typedEdits and the other
    // members are gone. A signal sent then, such as an edit losing the focus, would run a lambda
    // on destroyed members.
    for (QObject* child : findChildren<QObject*>())
        child->blockSignals(true);
    // The logic holds a reference to this dialog, so it goes first, while the controls still
    // exist.
    handler.reset();
}

void TemplateDialog::start(std::unique_ptr<DialogHandler> pageLogic)
{
    // Stored before initialise(), because a setText made there on an edit already notifies the
    // handler.
    handler = std::move(pageLogic);
    handler->initialise();
    fitToTexts();
}

// Each widget is a child of the dialog, which owns and deletes it; the pointers in placed and byId
// are only borrowed.
QWidget* TemplateDialog::create(const ControlTemplate& control)
{
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
    case ControlKind::Label:
        return new QLabel(text, this);
    case ControlKind::Group:
        return new QGroupBox(text, this);
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(this);
        if ((control.flags & kDigitsOnly) != 0)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
        return edit;
    }
    case ControlKind::Push:
    case ControlKind::DefaultPush: {
        auto* button = new QPushButton(text, this);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // press whichever has the focus.
        button->setAutoDefault(false);
        button->setDefault(control.kind == ControlKind::DefaultPush);
        return button;
    }
    case ControlKind::Check:
        return new QCheckBox(text, this);
    // Radio buttons with the same parent exclude each other, so all those of one template form a
    // single group, whatever frame surrounds them.
    case ControlKind::Radio:
        return new QRadioButton(text, this);
    case ControlKind::List: {
        auto* list = new QComboBox(this);
        // Makes the size hint follow the items, which neededSize relies on for the width.
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return list;
    }
    case ControlKind::Slider: {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(1);
        return slider;
    }
    case ControlKind::UpDown:
        return new UpDown(this);
    }
    return new QWidget(this);
}

template <typename Notify>
void TemplateDialog::notify(Notify notification)
{
    if (!handler)
        return;
    // The handler may call setText on an edit, which enters notify() again; the inner call then
    // fits the texts changed so far and clears the flag.
    notification(*handler);
    if (textsChanged)
        fitToTexts();
}

void TemplateDialog::connectNotifications(QWidget* widget, const ControlTemplate& control)
{
    const int id = control.id;
    if (id < 0)
        return;
    // QAbstractButton covers push buttons, check boxes and radio buttons. Its clicked signal comes
    // from the user, not from setChecked.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        connect(button, &QAbstractButton::clicked, this,
                [this, id] { notify([id](DialogHandler& page) { page.clicked(id); }); });
    } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
        // The activated signal is sent for a user's choice only, so select() and resetList() do
        // not call the page back.
        connect(list, QOverload<int>::of(&QComboBox::activated), this,
                [this, id] { notify([id](DialogHandler& page) { page.selectionChanged(id); }); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // Text the page writes is acted on at once (setText); text a user changes only when
        // the editing ends, so that a number half typed never reaches the camera.
        connect(edit, &QLineEdit::textChanged, this, [this, id] {
            if (!writingEdit)
                typedEdits.insert(id);
        });
        connect(edit, &QLineEdit::editingFinished, this, [this, id] {
            // Return and loss of focus both end the editing, even with nothing typed. Erasing the
            // mark lets the first one through and stops the second.
            if (typedEdits.erase(id) != 0)
                notify([id](DialogHandler& page) { page.editChanged(id); });
        });
    } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
        // Every move a user makes (keys, wheel, clicks on the groove, dragging), not the
        // positions the page sets.
        connect(slider, &QAbstractSlider::actionTriggered, this,
                [this, id] { notify([id](DialogHandler& page) { page.sliderMoved(id); }); });
    } else if (auto* upDown = dynamic_cast<UpDown*>(widget)) {
        upDown->onMoved([this, id] { notify([id](DialogHandler& page) { page.spinMoved(id); }); });
    }
}

QWidget* TemplateDialog::control(int id) const
{
    const auto found = byId.find(id);
    return found == byId.end() ? nullptr : found->second;
}

void TemplateDialog::setTitle(const std::string& text)
{
    setWindowTitle(fromUtf8(text));
}

void TemplateDialog::hideWindow()
{
    hide();
}

void TemplateDialog::showMessage(const std::string& text, const std::string& title)
{
    // A client's message-box handler takes the pages' messages as it takes the library's.
    if (platform::hasMessageBoxHandler()) {
        platform::messageBox(text, title);
        return;
    }
    // Shown without a loop of its own, so that nothing runs under the handler that raised it;
    // a child of the page, so that it goes with the page.
    auto* box = new QMessageBox(QMessageBox::NoIcon, fromUtf8(title), fromUtf8(text), QMessageBox::Ok, this);
    // Closing the box frees it; otherwise each message would leave a hidden box until the page is
    // deleted.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

std::string TemplateDialog::text(int id) const
{
    QString text;
    if (auto* edit = controlAs<QLineEdit>(id))
        text = edit->text();
    else if (auto* button = controlAs<QAbstractButton>(id))
        text = button->text();
    else if (auto* label = controlAs<QLabel>(id))
        text = label->text();
    else if (auto* group = controlAs<QGroupBox>(id))
        text = group->title();
    return text.toStdString();
}

// For an edit this also calls editChanged before returning, so page logic has to expect that call
// inside its own. Other controls change silently and are refitted at the end of the current
// notification or of start().
void TemplateDialog::setText(int id, const std::string& utf8)
{
    const QString text = fromUtf8(utf8);
    if (auto* edit = controlAs<QLineEdit>(id)) {
        // The page's text replaces what the user typed, so a later end of editing must not report
        // it, even when the texts are equal.
        typedEdits.erase(id);
        // An unchanged text raises no notification, which ends the recursion when editChanged
        // writes back the same text.
        if (edit->text() == text)
            return;
        // QLineEdit sends textChanged from within setText; the flag keeps that from being marked
        // as the user's typing.
        writingEdit = true;
        edit->setText(text);
        writingEdit = false;
        notify([id](DialogHandler& page) { page.editChanged(id); });
        return;
    }
    if (auto* button = controlAs<QAbstractButton>(id))
        button->setText(text);
    else if (auto* label = controlAs<QLabel>(id))
        label->setText(text);
    else if (auto* group = controlAs<QGroupBox>(id))
        group->setTitle(text);
    textsChanged = true;
}

void TemplateDialog::enable(int id, bool on)
{
    if (QWidget* widget = control(id))
        widget->setEnabled(on);
}

void TemplateDialog::show(int id, bool on)
{
    if (QWidget* widget = control(id))
        widget->setVisible(on);
}

bool TemplateDialog::isChecked(int id) const
{
    const auto* button = controlAs<QAbstractButton>(id);
    return button != nullptr && button->isChecked();
}

void TemplateDialog::setChecked(int id, bool on)
{
    if (auto* button = controlAs<QAbstractButton>(id))
        button->setChecked(on);
}

void TemplateDialog::resetList(int id, const std::vector<std::string>& items)
{
    auto* list = controlAs<QComboBox>(id);
    if (list == nullptr)
        return;
    list->clear();
    for (const std::string& item : items)
        list->addItem(fromUtf8(item));
    // A combo box selects its first item when filled from empty; the page is to choose with
    // select().
    list->setCurrentIndex(-1);
    textsChanged = true;
}

int TemplateDialog::selection(int id) const
{
    const auto* list = controlAs<QComboBox>(id);
    return list == nullptr ? -1 : list->currentIndex();
}

void TemplateDialog::select(int id, int item)
{
    auto* list = controlAs<QComboBox>(id);
    // An index out of range clears the selection: with three items, 3 gives -1.
    if (list != nullptr)
        list->setCurrentIndex(item >= 0 && item < list->count() ? item : -1);
}

void TemplateDialog::setRange(int id, int minimum, int maximum)
{
    if (auto* slider = controlAs<QSlider>(id))
        slider->setRange(minimum, maximum);
    else if (auto* upDown = controlAs<UpDown>(id))
        upDown->setRange(minimum, maximum);
}

int TemplateDialog::position(int id) const
{
    // While actionTriggered is handled, sliderPosition() already has the new position but value()
    // still has the old one, so sliderMoved would read a stale number from value().
    if (const auto* slider = controlAs<QSlider>(id))
        return slider->sliderPosition();
    if (const auto* upDown = controlAs<UpDown>(id))
        return upDown->position();
    return 0;
}

void TemplateDialog::setPosition(int id, int position)
{
    // Setting the value does not send actionTriggered, so the page is not notified of its own
    // change.
    if (auto* slider = controlAs<QSlider>(id))
        slider->setValue(position);
    else if (auto* upDown = controlAs<UpDown>(id))
        upDown->setPosition(position);
}

// A dimension of 0 makes no demand on the layout. Edits ask for no width, as their text scrolls,
// and groups for no height, as their frame follows the template.
QSize TemplateDialog::neededSize(const Placed& item) const
{
    QWidget* widget = item.widget;
    const QFontMetrics metrics(widget->font());
    const int frame = widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    switch (item.layout.kind) {
    case ControlKind::Label:
        return widget->sizeHint();
    case ControlKind::Group:
        return QSize(widget->minimumSizeHint().width(), 0);
    case ControlKind::Push:
    case ControlKind::DefaultPush: {
        const int margin = widget->style()->pixelMetric(QStyle::PM_ButtonMargin);
        const QString text = static_cast<QPushButton*>(widget)->text();
        return QSize(metrics.horizontalAdvance(text) + margin + 2 * frame, metrics.height() + 2 * frame + 2);
    }
    case ControlKind::Check:
    case ControlKind::Radio: {
        const bool check = item.layout.kind == ControlKind::Check;
        const int indicator =
            widget->style()->pixelMetric(check ? QStyle::PM_IndicatorHeight : QStyle::PM_ExclusiveIndicatorHeight);
        return QSize(widget->sizeHint().width(), std::max(indicator, metrics.height()));
    }
    case ControlKind::List:
        return QSize(widget->sizeHint().width(), 0);
    case ControlKind::Edit:
        // A line edit keeps one pixel above and below its text, inside the frame.
        return QSize(0, metrics.height() + 2 * frame + 2);
    case ControlKind::Slider:
        return QSize(0, widget->minimumSizeHint().height());
    case ControlKind::UpDown:
        break;
    }
    // An invalid size of -1 by -1, which loses every comparison in fitToTexts.
    return QSize();
}

// Finds one horizontal and one vertical scale that suit every control, so the whole window grows
// in proportion. If the font gives 1.75 pixels per unit but a control 40 units wide needs 90
// pixels, the scale becomes 2.25 and a window of 204 units gets 459 pixels. Each call starts again
// from the font, so shorter texts can shrink the window.
void TemplateDialog::fitToTexts()
{
    textsChanged = false;
    const QFontMetricsF metrics(font());
    // The sample has 52 letters, so this is their average width divided by 4.
    qreal unitX = metrics.horizontalAdvance(QString::fromLatin1(kAverageWidthSample)) / 52.0 / kQuartersPerCharacter;
    qreal unitY = metrics.height() / kEighthsPerLine;
    for (const Placed& item : placed) {
        const QSize needed = neededSize(item);
        // Divides by the template's width, and below by its height, so neither may be 0 in a
        // template.
        unitX = std::max(unitX, needed.width() / qreal(item.layout.width));
        if (item.layout.kind != ControlKind::List)
            unitY = std::max(unitY, needed.height() / qreal(item.layout.height));
    }
    // Rounds up, so that no control ends up smaller than the size it asked for.
    const auto pixels = [](int units, qreal unit) { return int(std::ceil(units * unit)); };
    for (const Placed& item : placed) {
        const ControlTemplate& c = item.layout;
        // A list's height is its closed height; the template's counts the open list too.
        const int height = c.kind == ControlKind::List ? item.widget->sizeHint().height() : pixels(c.height, unitY);
        item.widget->setGeometry(pixels(c.x, unitX), pixels(c.y, unitY), pixels(c.width, unitX), height);
    }
    // The user cannot resize the window, since its controls are placed only here.
    setFixedSize(pixels(layout.width, unitX), pixels(layout.height, unitY));
}

}  // namespace yrgige::pages
