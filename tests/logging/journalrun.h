#pragma once

// The journal of unsent changes as the tests drive it from one run to the next.

#include "logging/logstore.h"
#include "logging/writejournal.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

//! Opens \a journal (the process's one unless given) for \a site and \a user and
//! waits until what an earlier run left there has been read; \a fresh first lets
//! go of the file in use and removes the files of earlier cases.
inline bool openJournal(const QString &site, const QString &user, bool fresh = false,
                        Logging::WriteJournal *journal = nullptr)
{
    if (!journal)
        journal = Logging::WriteJournal::instance();
    if (fresh) {
        journal->close(5000);
        QDir(Logging::WriteJournal::folder()).removeRecursively();
    }
    QSignalSpy loaded(journal, &Logging::WriteJournal::loaded);
    journal->open(site, user);
    return loaded.wait(5000);
}

//! The end of a run on \a site and the start of the next one: the journal is
//! let go (false when it kept nothing in its file) and read again, and the
//! service is back without its memory of earlier creation keys, as one that
//! restarted meanwhile. The requests counted once it returns are the next
//! run's own.
inline bool nextRun(LogStore &store, const QString &site, const QString &user)
{
    Logging::WriteJournal *journal = Logging::WriteJournal::instance();
    const QString fileName = journal->fileName();
    journal->close(5000);
    if (!QFile::exists(fileName))
        return false;
    // The restart takes the connections of the run that ended with it: a
    // request that run gave up but had sent, still unread by the service on a
    // busy machine, is never answered by the service that came back.
    const quint16 port = store.server.port();
    store.server.stop();
    if (!store.server.start(port))
        return false;
    store.setDown(false);
    store.server.setHonourIdempotencyKeys(false);
    return openJournal(site, user);
}
