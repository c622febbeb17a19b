/*
 * Shows message, file and colour dialogs, or answers them from a script without opening a window.
 * Each dialog wrapper checks the script's active flag first: when it is set, the answer comes from
 * the queue through scriptedAnswer, otherwise the Qt dialog opens. A DialogScript object turns the
 * flag on while it lives, queues the answers and reports what was asked. The script state is one
 * object for the whole process and has no lock.
 */
#include "Gui/Dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QImageReader>

namespace {

using Kind = Gui::DialogScript::Kind;

struct ScriptState {
    bool active = false;
    QList<QPair<Kind, QVariant>> answers;
    QList<Gui::DialogScript::Asked> asked;
};

ScriptState& script()
{
    // Built on first use, so it is ready whatever order other static objects are constructed in.
    static ScriptState state;
    return state;
}

// The next queued answer of that kind, or the given cancel answer; recorded either way.
QVariant scriptedAnswer(Kind kind, const QString& title, const QString& text, const QVariant& cancel)
{
    ScriptState& state = script();
    QVariant answer = cancel;
    // Takes the oldest answer of the wanted kind and leaves the others queued. With a colour and
    // then a message waiting, a message box gets the second entry and the colour stays for a later
    // getColor.
    for (int i = 0; i < state.answers.size(); ++i) {
        if (state.answers[i].first == kind) {
            answer = state.answers.takeAt(i).second;
            break;
        }
    }
    state.asked.append({kind, title, text, answer});
    return answer;
}

}  // namespace

namespace Gui {

QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    if (script().active) {
        // The answer when none is queued: a Yes and No question gives No, a box with just Ok gives
        // Ok.
        const int cancel = buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
        return static_cast<QMessageBox::StandardButton>(
            scriptedAnswer(Kind::Message, title, text, cancel).toInt());
    }
    QMessageBox box(icon, title, text, buttons, parent);
    // Keeps Qt from taking markup in inserted text, such as a file name, for rich text.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    // Shares the OpenFiles kind with getOpenFileNames, so one queued answer serves either call.
    // Here only the first file of the answer is returned, and an empty list gives an empty string,
    // as a cancelled dialog does.
    if (script().active)
        return scriptedAnswer(Kind::OpenFiles, caption, filter, QStringList()).toStringList().value(0);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    if (script().active)
        return scriptedAnswer(Kind::OpenFiles, caption, filter, QStringList()).toStringList();
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& proposed, const QString& filter)
{
    if (script().active)
        return scriptedAnswer(Kind::SaveFile, caption, filter, QString()).toString();
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

QString imageFileFilter()
{
    QStringList patterns;
    // With bmp and png as the supported formats, the result is "Images (*.bmp *.png)".
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    return QCoreApplication::translate("Gui::Dialogs", "Images (%1)").arg(patterns.join(QLatin1Char(' ')));
}

QColor getColor(const QColor& initial, QWidget* parent, const QString& title)
{
    // An invalid colour stands for cancel, the same value QColorDialog returns, so callers can
    // test isValid in both modes.
    if (script().active)
        return scriptedAnswer(Kind::Color, title, QString(), QColor()).value<QColor>();
    return QColorDialog::getColor(initial, parent, title);
}

DialogScript::DialogScript()
{
    // Starts from an empty queue and record. Since the state is shared, only one script can be in
    // use at a time.
    script() = ScriptState();
    script().active = true;
}

DialogScript::~DialogScript()
{
    script() = ScriptState();
}

void DialogScript::answerMessage(QMessageBox::StandardButton button)
{
    script().answers.append({Kind::Message, static_cast<int>(button)});
}

void DialogScript::answerOpenFiles(const QStringList& files)
{
    script().answers.append({Kind::OpenFiles, files});
}

void DialogScript::answerSaveFile(const QString& file)
{
    script().answers.append({Kind::SaveFile, file});
}

void DialogScript::answerColor(const QColor& colour)
{
    script().answers.append({Kind::Color, colour});
}

QList<DialogScript::Asked> DialogScript::asked() const
{
    return script().asked;
}

int DialogScript::pendingAnswers() const
{
    // A count above zero at the end means that an expected dialog was not asked for.
    return script().answers.size();
}

}  // namespace Gui

int YrGuiMessageBox(QWidget* parent, const QString& title, const QString& text, int buttons)
{
    return Gui::showMessage(parent, QMessageBox::Information, title, text,
                            QMessageBox::StandardButtons(buttons));
}
