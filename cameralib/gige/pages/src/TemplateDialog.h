#pragma once

// A modeless window built from a layout template: one widget per control, named by its
// id, placed in dialog units measured on the window's font and widened where a text the
// control shows would not fit (again whenever the page changes a control's text).

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QDialog>

#include "Dialog.h"
#include "Templates.h"

namespace yrgige::pages {

class TemplateDialog : public QDialog, public DialogControls {
public:
    explicit TemplateDialog(const DialogTemplate& layout);
    ~TemplateDialog() override;

    // Takes the page logic, lets it fill the controls, then fits the layout to the texts.
    void start(std::unique_ptr<DialogHandler> pageLogic);

    void setTitle(const std::string& text) override;
    void hideWindow() override;
    void showMessage(const std::string& text, const std::string& title) override;
    std::string text(int id) const override;
    void setText(int id, const std::string& text) override;
    void enable(int id, bool on) override;
    void show(int id, bool on) override;
    bool isChecked(int id) const override;
    void setChecked(int id, bool on) override;
    void resetList(int id, const std::vector<std::string>& items) override;
    int selection(int id) const override;
    void select(int id, int item) override;
    void setRange(int id, int minimum, int maximum) override;
    int position(int id) const override;
    void setPosition(int id, int position) override;

private:
    struct Placed {
        QWidget* widget;
        ControlTemplate layout;
    };

    QWidget* create(const ControlTemplate& control);
    void connectNotifications(QWidget* widget, const ControlTemplate& control);
    // Passes a notification to the page logic, then fits the layout to texts it changed.
    template <typename Notify>
    void notify(Notify notification);
    QWidget* control(int id) const;
    template <typename Widget>
    Widget* controlAs(int id) const
    {
        return dynamic_cast<Widget*>(control(id));
    }
    // The smallest size in pixels in which the control shows its text whole.
    QSize neededSize(const Placed& placed) const;
    void fitToTexts();

    const DialogTemplate& layout;
    std::vector<Placed> placed;
    std::map<int, QWidget*> byId;
    std::unique_ptr<DialogHandler> handler;
    bool textsChanged = false;  // since the layout was last fitted
    bool writingEdit = false;   // while setText changes an edit's text
    std::set<int> typedEdits;   // edits whose text a user changed, not yet acted on
};

}  // namespace yrgige::pages
