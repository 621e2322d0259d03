#pragma once

#include "assets/asset.h"

#include <QObject>
#include <QTimer>
#include <QVariantList>

namespace Logging {
class WriteJournal;
}

//! The clip edits (and sequence-entry changes) the metadata service has not
//! stored, kept in the user's journal beside the log entries and markers: what
//! an earlier run left is taken when the journal is read, sent, and held (and
//! kept in the journal) until the service has stored it; when the window closes
//! whatever is unsent then is kept for the next start.
class ClipEditJournal : public QObject
{
    Q_OBJECT

public:
    explicit ClipEditJournal(Logging::WriteJournal *journal, QObject *parent = nullptr);
    ~ClipEditJournal() override;

    //! The one of the run; null outside it.
    static ClipEditJournal *instance();

    //! Puts the unsent edits of every live clip, and the sequence-entry changes
    //! on their way, into the journal now (the window's close calls it, while
    //! the window still holds its clips). Returns how many records it keeps.
    int keepUnsent();
    //! Hands what it keeps to the journal for good, before the journal closes.
    void finish();

private:
    void take();
    void refresh();

    Logging::WriteJournal *m_journal;
    Kelm::ClipPtrList m_held;
    QVariantList m_kept;
    bool m_keptAtClose = false;
    bool m_finished = false;
    QTimer m_check;
};
