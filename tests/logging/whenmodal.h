#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

//! Runs \a act on the next modal dialog or popup once it is up (polled from the
//! event loop, which the dialog's own loop keeps turning).
template<typename Act>
void whenModal(Act act)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        QWidget *up = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                        : QApplication::activePopupWidget();
        if (!up)
            return;
        poll->stop();
        poll->deleteLater();
        act(up);
    });
    poll->start();
}
