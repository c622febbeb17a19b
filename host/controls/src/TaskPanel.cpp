#include "Controls/TaskPanel.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

namespace Controls {

class TaskPanel::Private {
public:
    struct Task {
        QToolButton* header;
        QWidget* page;
        QString title;
    };

    // Shows the task's page folded in or out, without touching the other tasks.
    static void showState(const Task& task, bool unfolded)
    {
        task.header->setChecked(unfolded);
        task.header->setArrowType(unfolded ? Qt::DownArrow : Qt::RightArrow);
        task.page->setVisible(unfolded);
    }

    bool anyUnfolded() const
    {
        for (const Task& task : tasks) {
            if (task.header->isChecked())
                return true;
        }
        return false;
    }

    QScrollArea* scrollArea = nullptr;
    QWidget* content = nullptr;  // the pages and their headers, inside the scroll area
    QVBoxLayout* taskLayout = nullptr;
    std::vector<Task> tasks;
    bool exclusive = false;
};

namespace {

// Controls whose value the mouse wheel changes.
bool isValueControl(const QObject* object)
{
    return (qobject_cast<const QAbstractSlider*>(object) && !qobject_cast<const QScrollBar*>(object))
        || qobject_cast<const QAbstractSpinBox*>(object) || qobject_cast<const QComboBox*>(object);
}

// Each task takes two layout rows: its header, then its page.
int headerRow(int index)
{
    return 2 * index;
}

}  // namespace

TaskPanel::TaskPanel(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    d->scrollArea = new QScrollArea(this);
    d->scrollArea->setWidgetResizable(true);
    d->scrollArea->setFrameShape(QFrame::NoFrame);
    // The panel scrolls only vertically: its minimum width is that of its widest page.
    d->scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->content = new QWidget;
    d->content->setObjectName(QStringLiteral("ovik_taskpanel_panel"));
    // Pages keep their preferred height, even where a page's minimum height is set below
    // what its controls need: the panel scrolls rather than squashes them.
    d->content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    d->content->installEventFilter(this);
    // Sees the wheel and polish events of the controls on the pages.
    QCoreApplication::instance()->installEventFilter(this);
    d->taskLayout = new QVBoxLayout(d->content);
    d->taskLayout->setContentsMargins(4, 4, 4, 4);
    d->taskLayout->addStretch(1);
    d->scrollArea->setWidget(d->content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(d->scrollArea);
}

QSize TaskPanel::minimumSizeHint() const
{
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, d->scrollArea);
    const int frame = 2 * d->scrollArea->frameWidth();
    return {d->content->minimumSizeHint().width() + scrollBar + frame, QWidget::minimumSizeHint().height()};
}

bool TaskPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel scrolls the panel; it changes a value only on the control that has focus,
    // so that scrolling past a slider or spin box leaves it as it was. Such controls take
    // focus by click or tab, not by the wheel.
    const bool wheel = event->type() == QEvent::Wheel;
    if ((wheel || event->type() == QEvent::Polish) && isValueControl(watched)
        && d->content->isAncestorOf(static_cast<QWidget*>(watched))) {
        auto* control = static_cast<QWidget*>(watched);
        if (!wheel) {
            if (control->focusPolicy() == Qt::WheelFocus)
                control->setFocusPolicy(Qt::StrongFocus);
        } else if (!control->hasFocus()) {
            event->ignore();  // handed on to the parents, up to the scroll area
            return true;
        }
    }
    // A page shown, hidden or resized changes the width the panel needs.
    if (watched == d->content && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    // A header follows its page's window title (while the task has no title of its own)
    // and icon.
    const int index = indexOf(qobject_cast<QWidget*>(watched));
    if (index >= 0) {
        Private::Task& entry = d->tasks[static_cast<size_t>(index)];
        if (event->type() == QEvent::WindowTitleChange && entry.title.isEmpty())
            entry.header->setText(entry.page->windowTitle());
        else if (event->type() == QEvent::WindowIconChange)
            entry.header->setIcon(entry.page->windowIcon());
    }
    return QWidget::eventFilter(watched, event);
}

TaskPanel::~TaskPanel() = default;

int TaskPanel::addTask(QWidget* page, const QString& title)
{
    return insertTask(taskCount(), page, title);
}

int TaskPanel::insertTask(int index, QWidget* page, const QString& title)
{
    if (!page || indexOf(page) >= 0)
        return -1;
    index = qBound(0, index, taskCount());
    // A new task comes unfolded, unless an exclusive panel already shows another one.
    const bool unfolded = !(d->exclusive && d->anyUnfolded());
    auto* header = new QToolButton;
    header->setCheckable(true);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header->setAutoRaise(true);
    connect(header, &QToolButton::clicked, this, [this, header](bool unfolded) {
        for (int i = 0; i < taskCount(); ++i) {
            if (d->tasks[static_cast<size_t>(i)].header == header) {
                setTaskState(i, unfolded);
                return;
            }
        }
    });
    d->taskLayout->insertWidget(headerRow(index), header);
    d->taskLayout->insertWidget(headerRow(index) + 1, page);
    d->tasks.insert(d->tasks.begin() + index, Private::Task{header, page, title});
    Private::showState(d->tasks[static_cast<size_t>(index)], unfolded);
    header->setText(title.isEmpty() ? page->windowTitle() : title);
    header->setIcon(page->windowIcon());
    page->installEventFilter(this);
    if (current >= index)
        ++current;
    if (current < 0)
        setCurrentIndex(index);
    return index;
}

void TaskPanel::removeTask(int index)
{
    if (index < 0 || index >= taskCount())
        return;
    const Private::Task task = d->tasks[static_cast<size_t>(index)];
    d->tasks.erase(d->tasks.begin() + index);
    d->taskLayout->removeWidget(task.page);
    task.page->removeEventFilter(this);
    task.page->setParent(nullptr);
    delete task.header;
    const int before = current;
    if (current > index)
        --current;
    else if (current == index)
        current = qMin(index, taskCount() - 1);
    if (current != before || before == index)
        emit currentIndexChanged(current);
}

int TaskPanel::indexOf(QWidget* page) const
{
    for (size_t i = 0; i < d->tasks.size(); ++i) {
        if (d->tasks[i].page == page)
            return static_cast<int>(i);
    }
    return -1;
}

QWidget* TaskPanel::task(int index) const
{
    return index >= 0 && index < taskCount() ? d->tasks[static_cast<size_t>(index)].page : nullptr;
}

int TaskPanel::taskCount() const
{
    return static_cast<int>(d->tasks.size());
}

QWidget* TaskPanel::currentTask() const
{
    return task(current);
}

QString TaskPanel::taskTitle(int index) const
{
    return task(index) ? d->tasks[static_cast<size_t>(index)].title : QString();
}

void TaskPanel::setTaskTitle(int index, const QString& title)
{
    if (!task(index))
        return;
    Private::Task& entry = d->tasks[static_cast<size_t>(index)];
    entry.title = title;
    entry.header->setText(title.isEmpty() ? entry.page->windowTitle() : title);
}

QIcon TaskPanel::taskIcon(int index) const
{
    return task(index) ? d->tasks[static_cast<size_t>(index)].header->icon() : QIcon();
}

void TaskPanel::setTaskIcon(int index, const QIcon& icon)
{
    if (task(index))
        d->tasks[static_cast<size_t>(index)].header->setIcon(icon);
}

QString TaskPanel::taskName(int index) const
{
    return task(index) ? task(index)->objectName() : QString();
}

void TaskPanel::setTaskName(int index, const QString& name)
{
    if (task(index))
        task(index)->setObjectName(name);
}

bool TaskPanel::taskState(int index) const
{
    return task(index) && d->tasks[static_cast<size_t>(index)].header->isChecked();
}

void TaskPanel::setTaskState(int index, bool unfolded)
{
    if (!task(index))
        return;
    if (unfolded && d->exclusive) {
        for (int i = 0; i < taskCount(); ++i) {
            if (i != index && taskState(i))
                setTaskState(i, false);
        }
    }
    Private::showState(d->tasks[static_cast<size_t>(index)], unfolded);
    if (unfolded)
        setCurrentIndex(index);
}

bool TaskPanel::isExclusive() const
{
    return d->exclusive;
}

void TaskPanel::setExclusive(bool exclusive)
{
    d->exclusive = exclusive;
}

void TaskPanel::setCurrentIndex(int index)
{
    if (!task(index) || index == current)
        return;
    current = index;
    emit currentIndexChanged(current);
}

}  // namespace Controls
