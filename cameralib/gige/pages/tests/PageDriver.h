#pragma once

// Finds the library's page windows and drives their controls as a user does: clicks, keys,
// pasting into edits, choosing from the lists with the keyboard.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSlider>
#include <QString>

#include <gtest/gtest.h>

#include <outside/gige/SimulatedCamera.h>

// Test messages show QStrings as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace pagetest {

// The shown or hidden page window of a device index; null when there is none.
QDialog* controlPage(int index);
QDialog* registerPage(int index);

// The control of a page by its id; fails the test when it is missing.
template <typename Widget>
Widget* control(QWidget* page, int id)
{
    auto* found = page == nullptr ? nullptr : page->findChild<Widget*>(QString::number(id));
    if (found == nullptr)
        ADD_FAILURE() << "no control " << id;
    return found;
}

void click(QAbstractButton* button);
// Replaces the edit's text by pasting, one change of the text; the editing goes on.
void paste(QLineEdit* edit, const QString& text);
// Selects the edit's text and types over it key by key; the editing goes on.
void typeOver(QLineEdit* edit, const QString& text);
// The same, then ends the editing with Enter, as a user gives a value.
void pasteAndEnter(QLineEdit* edit, const QString& text);
void typeAndEnter(QLineEdit* edit, const QString& text);
// Opens the list, moves to the item with the arrow keys and takes it with Enter.
void choose(QComboBox* list, const QString& item);
// Presses a key on a slider `times` times.
void press(QSlider* slider, int key, int times = 1);
// Clicks the up ("up") or down ("down") arrow of an up-down control.
void clickArrow(QWidget* page, int id, const char* arrow);

// The message box shown over the page; null when none is shown.
QMessageBox* shownMessageBox(QWidget* page);

// Processes events until `done` holds, for at most 10 s; false when it never did.
bool eventually(const std::function<bool()>& done);

// A command frame ("ZZZ" + code or a four-character tag) the camera received: its tag and
// the bytes after it.
struct Command {
    std::string tag;
    std::vector<uint8_t> body;
    bool operator==(const Command& other) const { return tag == other.tag && body == other.body; }
};
std::vector<Command> commands(const outside::gige::SimulatedCamera& camera);
std::ostream& operator<<(std::ostream& out, const Command& command);

}  // namespace pagetest
