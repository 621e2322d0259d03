/*
 * Watches the signal source's descriptor and re-emits each number as Qt signals from the event
 * loop, where slots may do work that a system signal handler may not. The application object must
 * exist before the first instance() call, because the setup is tried only once.
 */
#include "util/signalhandler.h"

#include <QCoreApplication>
#include <QDebug>

#include "util/signalhandler_p.h"

namespace Util {

namespace {

QPointer<QSocketNotifier> g_notifier;

// The notifier must go with the application object, not at process exit.
void deleteNotifier()
{
    // The guarded pointer is null if the notifier has already gone, which makes this a no-op.
    delete g_notifier.data();
}

} // namespace

SignalHandler::SignalHandlerPrivate::SignalHandlerPrivate(SignalHandler *owner) : QObject(owner), owner(owner)
{
    if (!QCoreApplication::instance())
        return;
    const int fd = SignalSource::descriptor();
    if (fd < 0)
        return;
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    g_notifier = notifier;
    qAddPostRoutine(deleteNotifier);
    connect(notifier, &QSocketNotifier::activated, this, &SignalHandlerPrivate::handleSignal);
}

void SignalHandler::SignalHandlerPrivate::handleSignal(int socket)
{
    // Disconnected while handling, so a slot that runs a nested event loop does not re-enter this
    // method.
    disconnect(notifier, &QSocketNotifier::activated, this, &SignalHandlerPrivate::handleSignal);
    for (int number : SignalSource::take(socket)) {
        qDebug() << "Received an installed signal" << number;
        // SIGTERM, for example, gives this signal and then killUnixSignalReceived().
        emit owner->unixSignalReceived(number);
        if (SignalSource::userSignals().contains(number))
            emit owner->userUnixSignalReceived();
        if (SignalSource::killSignals().contains(number))
            emit owner->killUnixSignalReceived();
        if (SignalSource::errorSignals().contains(number))
            emit owner->errorUnixSignalReceived();
    }
    // Null if a slot led to the notifier's deletion.
    if (notifier)
        connect(notifier, &QSocketNotifier::activated, this, &SignalHandlerPrivate::handleSignal);
}

SignalHandler::SignalHandler() : d(new SignalHandlerPrivate(this)) {}

SignalHandler::~SignalHandler() = default;

SignalHandler *SignalHandler::instance()
{
    // Kept until process exit; its notifier goes with the application object.
    static SignalHandler *handler = new SignalHandler;
    return handler;
}

} // namespace Util
