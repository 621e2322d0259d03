#pragma once

#include <QList>
#include <QtGlobal>

namespace TestSupport {

//! A port of 127.0.0.1 where a server does not answer, as a host behind a
//! firewall that drops packets (DropConnects) or a server that hangs before it
//! greets (AcceptSilently). For DropConnects the listening socket's queue is
//! filled and never taken from, so the kernel drops every further opening packet
//! and a client's connect waits until its own time-out; for AcceptSilently the
//! kernel completes connections that nobody reads from or writes to.
class UnansweringPort
{
public:
    enum Mode { DropConnects, AcceptSilently };

    explicit UnansweringPort(Mode mode);
    ~UnansweringPort();
    UnansweringPort(const UnansweringPort &) = delete;
    UnansweringPort &operator=(const UnansweringPort &) = delete;

    //! False (with a warning) when the port could not be made so.
    bool isValid() const { return m_port != 0; }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    QList<int> m_fillers;
    quint16 m_port = 0;
};

} // namespace TestSupport
