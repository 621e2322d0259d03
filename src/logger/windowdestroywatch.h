#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

//! Closes the main window when the window system destroys it from outside (a
//! tool or a session's end that destroys it without asking it to close), so that
//! the run ends the way a close ends it instead of going on with no window.
class WindowDestroyWatch : public QAbstractNativeEventFilter
{
public:
    explicit WindowDestroyWatch(QWidget *window);

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

private:
    QPointer<QWidget> m_window;
};
