#pragma once

// The journal of unsent changes as the tests drive it from one run to the next.

#include "logging/writejournal.h"

#include <QDir>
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
