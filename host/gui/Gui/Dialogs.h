#pragma once

#include <QColor>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "GuiExport.h"

class QWidget;

// Modal dialogs of the host and its plug-ins. Each shows the standard Qt dialog, unless a
// test has taken over the dialogs with Gui::DialogScript: then no dialog is shown, and
// each call records what it asked and returns the next answer the test queued for its
// kind (or the cancel answer when none waits).
namespace Gui {

// A message box with the given buttons; the text is shown as plain text. Returns the
// button pressed (the Escape button when the box is closed otherwise).
GUI_EXPORT QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                   const QString& text, QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
// QFileDialog::getOpenFileName; an empty string when cancelled. Answered by a test like
// getOpenFileNames, with the first file of the answer.
GUI_EXPORT QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter);
// QFileDialog::getOpenFileNames; an empty list when cancelled.
GUI_EXPORT QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                        const QString& filter);
// QFileDialog::getSaveFileName; an empty string when cancelled.
GUI_EXPORT QString getSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                                   const QString& filter);
// The file-dialog filter of every image format the host reads.
GUI_EXPORT QString imageFileFilter();
// QColorDialog::getColor; an invalid colour when cancelled.
GUI_EXPORT QColor getColor(const QColor& initial, QWidget* parent, const QString& title);

// Takes over the dialogs above while it lives (one at a time).
class GUI_EXPORT DialogScript {
public:
    enum class Kind { Message, OpenFiles, SaveFile, Color };

    struct Asked {
        Kind kind;
        QString title;
        QString text;  // message text, or the file dialog's filter
        QVariant answer;
    };

    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    void answerMessage(QMessageBox::StandardButton button);
    void answerOpenFiles(const QStringList& files);
    void answerSaveFile(const QString& file);
    void answerColor(const QColor& colour);

    // Every dialog asked since this script began, in order.
    QList<Asked> asked() const;
    // The answers still queued.
    int pendingAnswers() const;
};

}  // namespace Gui

// A message box with the buttons of the mask (QMessageBox::StandardButtons values);
// returns the button pressed.
GUI_EXPORT int YrGuiMessageBox(QWidget* parent, const QString& title, const QString& text, int buttons);
