/*
 * Turns reports made on any thread into signals on the application's thread. A report meant for
 * the user is logged at once and queued as a lambda on the shared object, so the reporter does not
 * wait for listeners, and the signal goes out when that thread's event loop runs. Sign-ins are
 * only counted, so a reader compares the count with one it saw before.
 */
#include "util/usernotices.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>

#include <atomic>

namespace Util {

UserNotices::UserNotices(QObject *parent) : QObject(parent)
{
}

UserNotices *UserNotices::instance()
{
    // On the application's thread, so that the signals come there whoever reports.
    static UserNotices *one = [] {
        auto *made = new UserNotices;
        if (QCoreApplication *app = QCoreApplication::instance()) {
            // The move comes first: Qt does not move an object that has a parent, and parent and
            // child must share a thread.
            made->moveToThread(app->thread());
            made->setParent(app);
        }
        return made;
    }();
    return one;
}

namespace {
// One flag per thread, so a guard on one thread does not silence refusals reported on another.
thread_local bool toldByCaller = false;
} // namespace

UserNotices::ToldByCaller::ToldByCaller() : m_outer(toldByCaller)
{
    toldByCaller = true;
}

UserNotices::ToldByCaller::~ToldByCaller()
{
    // Restores the earlier value instead of false, so the end of a nested guard leaves the outer
    // one in force.
    toldByCaller = m_outer;
}

void UserNotices::reportRefusal(const QString &what, const QString &why)
{
    qWarning().noquote() << "UserNotices::reportRefusal -" << what << "was refused by the server:" << why;
    if (toldByCaller)
        return;
    UserNotices *self = instance();
    QMetaObject::invokeMethod(self, [self, what, why] { emit self->refused(what, why); }, Qt::QueuedConnection);
}

void UserNotices::tell(const QString &title, const QString &text)
{
    qWarning().noquote() << "UserNotices::tell -" << title << "-" << text;
    UserNotices *self = instance();
    QMetaObject::invokeMethod(self, [self, title, text] { emit self->told(title, text); }, Qt::QueuedConnection);
}

namespace {
std::atomic<int> g_signIns{ 0 };
} // namespace

void UserNotices::reportSignedIn()
{
    // Pairs with the acquire in signIns(): a thread that sees the new count also sees what was
    // written before it.
    g_signIns.fetch_add(1, std::memory_order_release);
}

int UserNotices::signIns()
{
    return g_signIns.load(std::memory_order_acquire);
}

void UserNotices::reportSignInNeeded()
{
    // Told once until the queued signal has gone out: a pass of many writes
    // meets the same lapsed sign-in in each.
    static std::atomic<bool> queued{ false };
    if (queued.exchange(true))
        return;
    qWarning() << "UserNotices::reportSignInNeeded - a service no longer holds the sign-in";
    UserNotices *self = instance();
    QMetaObject::invokeMethod(
        self,
        [self] {
            // Cleared before the signal, so a report made by a listener is queued anew.
            queued = false;
            emit self->signInNeeded();
        },
        Qt::QueuedConnection);
}

} // namespace Util
