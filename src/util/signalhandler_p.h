#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>

#include "util/signalhandler.h"

namespace Util {

//! The platform's signal source: a descriptor that becomes readable when an
//! installed signal arrives.
namespace SignalSource {
//! Installs the signal handlers once and returns the descriptor to watch (-1 without a source).
int descriptor();
//! Reads the numbers of the signals that arrived (none when nothing is pending).
QList<int> take(int descriptor);
QSet<int> userSignals();
QSet<int> killSignals();
QSet<int> errorSignals();
} // namespace SignalSource

class SignalHandler::SignalHandlerPrivate : public QObject
{
    Q_OBJECT

public:
    explicit SignalHandlerPrivate(SignalHandler *owner);

    SignalHandler *owner;
    QPointer<QSocketNotifier> notifier;

public slots:
    void handleSignal(int socket);
};

} // namespace Util
