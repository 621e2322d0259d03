/*
 * Delays closing by means of a named child timer: closeEvent() starts it and refuses, and its
 * timeout closes again.
 */
#include "widgets/dockwidget.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>

namespace {
const char *const kTimerName = "DockWidgetTimer";
}

DockWidget::DockWidget(const QString &title, QWidget *parent)
    : QDockWidget(title, parent)
{
    auto timer = new QTimer(this);
    timer->setObjectName(QLatin1String(kTimerName));
    // Repeating, so it still runs when its timeout calls close(), which then goes through.
    connect(timer, &QTimer::timeout, this, &QWidget::close);
}

void DockWidget::closeEvent(QCloseEvent *event)
{
    QTimer *timer = findChild<QTimer *>(QLatin1String(kTimerName));
    // An idle timer means a first request, which is refused. A running one means the timeout or a
    // second request within 200 ms, and that one closes the panel.
    if (timer && !timer->isActive()) {
        timer->start(200);
        event->ignore();
        return;
    }
    if (timer)
        timer->stop();
    event->accept();
}

void DockWidget::keyReleaseEvent(QKeyEvent *event)
{
    QDockWidget::keyReleaseEvent(event);
    if (event->key() == Qt::Key_Escape) {
        if (QTimer *timer = findChild<QTimer *>(QLatin1String(kTimerName)))
            timer->stop();
    }
}
