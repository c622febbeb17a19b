#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>

// Answers the next modal dialogs, one answer per dialog in the order given, once each is
// shown (the panel's dialogs run their own event loop). Gives up after a generous time,
// so a dialog that never comes blocks nothing.
class ModalAnswer {
public:
    using Answer = std::function<void(QWidget*)>;

    explicit ModalAnswer(std::deque<Answer> dialogAnswers) : answers(std::move(dialogAnswers))
    {
        clock.start();
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [this] { answerShownDialog(); });
        poll.start();
    }
    explicit ModalAnswer(Answer answer) : ModalAnswer(std::deque<Answer>{std::move(answer)}) {}

    int answeredCount() const { return answered; }

private:
    void answerShownDialog()
    {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog && dialog != lastDialog && !answers.empty()) {
            lastDialog = dialog;
            Answer answer = std::move(answers.front());
            answers.pop_front();
            ++answered;
            answer(dialog);
        }
        if (answers.empty() || clock.elapsed() > 30000)
            poll.stop();
    }

    std::deque<Answer> answers;
    QPointer<QWidget> lastDialog;
    QTimer poll;
    QElapsedTimer clock;
    int answered = 0;
};
