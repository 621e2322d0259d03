#include "logger/windowdestroywatch.h"

#include <QDebug>

namespace {

// The X protocol's DestroyNotify event as XCB hands it over
// (xcb_destroy_notify_event_t); the top bit of the type marks a sent event.
constexpr quint8 destroyNotify = 17;

struct DestroyNotifyEvent
{
    quint8 responseType;
    quint8 pad;
    quint16 sequence;
    quint32 event;
    quint32 window;
};

} // namespace

WindowDestroyWatch::WindowDestroyWatch(QWidget *window) : m_window(window) {}

bool WindowDestroyWatch::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != "xcb_generic_event_t" || !message || !m_window)
        return false;
    const auto *event = static_cast<const DestroyNotifyEvent *>(message);
    if ((event->responseType & 0x7f) != destroyNotify)
        return false;
    const WId id = m_window->internalWinId();
    if (!id || event->window != quint32(id))
        return false;
    qWarning() << "Logger: the window system destroyed the main window; the program ends";
    // Later, not from inside the window system's event handling.
    QMetaObject::invokeMethod(m_window, "close", Qt::QueuedConnection);
    return false;
}
