#pragma once

#include <QObject>

namespace Util {

//! Turns operating-system signals into Qt signals on the thread that created
//! the handler (normally the GUI thread).
class SignalHandler : public QObject
{
    Q_OBJECT

public:
    static SignalHandler *instance();
    ~SignalHandler() override;

signals:
    void unixSignalReceived(int signal);
    void userUnixSignalReceived();
    void killUnixSignalReceived();
    void errorUnixSignalReceived();

private:
    SignalHandler();

    class SignalHandlerPrivate;
    SignalHandlerPrivate *d;
};

} // namespace Util
