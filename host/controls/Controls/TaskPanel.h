#pragma once

#include <QIcon>
#include <QWidget>
#include <memory>

#include "ControlsExport.h"

namespace Controls {

// A vertical stack of titled task pages. Each task has a header button (title, icon)
// that folds its page in and out; the task state is true while the page is unfolded.
// The page last unfolded or chosen is the current task. With exclusive set, unfolding
// a task folds every other one.
class CONTROLS_EXPORT TaskPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool exclusive READ isExclusive WRITE setExclusive)
public:
    explicit TaskPanel(QWidget* parent = nullptr);
    ~TaskPanel() override;

    // The page joins the panel (reparented into it); the title is shown on its header,
    // or the page's window title while the title is empty. The header follows later
    // changes of the page's window title and icon, as forms built from .ui files set them
    // after adding their pages. Returns the task index.
    Q_INVOKABLE int addTask(QWidget* page, const QString& title = QString());
    int insertTask(int index, QWidget* page, const QString& title = QString());
    // Takes the task out of the panel without deleting its page (the page loses its parent).
    void removeTask(int index);

    int indexOf(QWidget* page) const;
    QWidget* task(int index) const;
    int taskCount() const;
    QWidget* currentTask() const;
    int currentIndex() const { return current; }

    QString taskTitle(int index) const;
    void setTaskTitle(int index, const QString& title);
    QIcon taskIcon(int index) const;
    void setTaskIcon(int index, const QIcon& icon);
    // The object name of the task's page.
    QString taskName(int index) const;
    void setTaskName(int index, const QString& name);
    // true: the page is unfolded.
    bool taskState(int index) const;
    void setTaskState(int index, bool unfolded);

    bool isExclusive() const;
    void setExclusive(bool exclusive);

    // As wide as the widest page needs; the pages scroll vertically.
    QSize minimumSizeHint() const override;

public slots:
    void setCurrentIndex(int index);

signals:
    void currentIndexChanged(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Private;
    std::unique_ptr<Private> d;
    int current = -1;
};

}  // namespace Controls
