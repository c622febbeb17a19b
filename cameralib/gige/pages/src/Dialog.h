#pragma once

// A page's controls addressed by their ids, free of any toolkit: the page logic speaks to
// its window through DialogControls and hears from it through DialogHandler.
//
// Writing an edit's text raises that edit's change notification at once; text a user types
// raises it when the editing ends (Enter, or the focus leaves the edit). Setting a list
// selection or a slider or up-down position raises nothing.

#include <optional>
#include <string>
#include <vector>

namespace yrgige::pages {

class DialogControls {
public:
    virtual ~DialogControls() = default;

    virtual void setTitle(const std::string& text) = 0;
    virtual void hideWindow() = 0;
    // A message with an OK button, returning at once (UTF-8).
    virtual void showMessage(const std::string& text, const std::string& title) = 0;

    // Texts are UTF-8.
    virtual std::string text(int id) const = 0;
    virtual void setText(int id, const std::string& text) = 0;
    virtual void enable(int id, bool on) = 0;
    virtual void show(int id, bool on) = 0;

    // Check boxes and radio buttons.
    virtual bool isChecked(int id) const = 0;
    virtual void setChecked(int id, bool on) = 0;

    // Lists: -1 when nothing is selected.
    virtual void resetList(int id, const std::vector<std::string>& items) = 0;
    virtual int selection(int id) const = 0;
    virtual void select(int id, int item) = 0;

    // Sliders and up-down controls.
    virtual void setRange(int id, int minimum, int maximum) = 0;
    virtual int position(int id) const = 0;
    virtual void setPosition(int id, int position) = 0;

    // An edit's text as a decimal number (a leading '-' only when `isSigned`), saturated to
    // the int range; nothing when it holds no number.
    std::optional<int> number(int id, bool isSigned = false) const;
    void setNumber(int id, int value) { setText(id, std::to_string(value)); }
};

class DialogHandler {
public:
    virtual ~DialogHandler() = default;

    // Once, before the window is first shown.
    virtual void initialise() = 0;
    // A user's click on a button, check box or radio button.
    virtual void clicked(int id) = 0;
    // A user's choice in a list.
    virtual void selectionChanged(int) {}
    // A change of an edit's text: written by the page, or typed by a user who ended editing.
    virtual void editChanged(int) {}
    // A user's move of a slider or an up-down control.
    virtual void sliderMoved(int) {}
    virtual void spinMoved(int) {}
};

}  // namespace yrgige::pages
