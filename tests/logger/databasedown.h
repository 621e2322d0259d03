#pragma once

// Start-up and quit while the test's MariaDB server is stopped, with the
// connections' retries on (as they are by default). One run of the program's
// start-up per test program.

#include "startupdriver.h"
#include "support/mariadbserver.h"

namespace DatabaseDown {

inline StandIn::AdminState demo()
{
    StandIn::AdminState state;
    state.user = QStringLiteral("demo");
    state.password = QStringLiteral("right-password");
    return state;
}

inline StartupTest::Script signIn(const QString &pictures = QString())
{
    StartupTest::Script script{ QStringLiteral("demo"), { QStringLiteral("right-password") }, pictures };
    script.realDatabase = true;
    return script;
}

inline bool loadServer(QString *why)
{
    return TestSupport::MariaDbServer::load(QStringLiteral(KELM_MARIADB_STATE), why);
}

} // namespace DatabaseDown
