#pragma once

// Start-up and quit while the database server is stopped, with the
// connections' retries on (as they are by default). One run of the program's
// start-up per test program.

#include "startupdriver.h"
#include "support/mariadbserver.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTest>

namespace DatabaseDown {

inline StandIn::AdminState demo()
{
    StandIn::AdminState state;
    state.user = QStringLiteral("demo");
    state.password = QStringLiteral("right-password");
    return state;
}

//! With \a realDatabase false the stand-in names a port where nothing listens.
inline StartupTest::Script signIn(const QString &pictures = QString(), bool realDatabase = true)
{
    StartupTest::Script script{ QStringLiteral("demo"), { QStringLiteral("right-password") }, pictures };
    script.realDatabase = realDatabase;
    return script;
}

inline bool loadServer(QString *why)
{
    return TestSupport::MariaDbServer::load(QStringLiteral(KELM_MARIADB_STATE), why);
}

inline bool serverAnswers()
{
    QTcpSocket socket;
    socket.connectToHost(TestSupport::MariaDbServer::host(), TestSupport::MariaDbServer::port());
    return socket.waitForConnected(2000);
}

// The fixture's halt and resume may return while the server is still going or
// coming: each waits until the port says so, and a halt that did not take is
// made again.
inline bool waitUntilServer(bool answering)
{
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (serverAnswers() == answering)
            return true;
        QTest::qWait(100);
    }
    return false;
}

inline bool haltServer()
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (TestSupport::MariaDbServer::halt() && waitUntilServer(false))
            return true;
    }
    return false;
}

inline bool resumeServer()
{
    return TestSupport::MariaDbServer::resume() && waitUntilServer(true);
}

//! The test's server, loaded and answering.
inline bool serverReady(QString *why)
{
    if (!loadServer(why))
        return false;
    if (resumeServer())
        return true;
    *why = QStringLiteral("the database server does not answer");
    return false;
}

} // namespace DatabaseDown
