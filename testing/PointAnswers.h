#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>

#include <Gui/ImageView.h>

// Answers a host view's point requests (YrGuiAskForPoint) in order, each once it is asked,
// and keeps the prompts shown. A test that includes this links the host's Gui library.
class PointAnswers {
public:
    PointAnswers(Gui::ImageView* view, std::deque<std::function<void()>> pointAnswers)
        : answers(std::move(pointAnswers))
    {
        QObject::connect(view, &Gui::ImageView::promptChanged, &context, [this](const QString& prompt) {
            if (prompt.isEmpty() || answers.empty())
                return;
            prompts << prompt;
            QTimer::singleShot(0, &context, [this] {
                std::function<void()> answer = std::move(answers.front());
                answers.pop_front();
                answer();
            });
        });
    }

    QStringList prompts;

private:
    std::deque<std::function<void()>> answers;
    QObject context;
};
