#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

//! Answers each question box that comes up while it lives, with \a button (the
//! box's own loop turns its timer), and keeps what the boxes asked: title and
//! text of each, in turn.
class QuestionAnswer
{
public:
    explicit QuestionAnswer(QMessageBox::StandardButton button)
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this, button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->button(button))
                return;
            asked << box->windowTitle() << box->text();
            box->button(button)->click();
        });
        m_poll.start();
    }

    QStringList asked;

private:
    QTimer m_poll;
};
