#pragma once

#include "logging/loglistentry.h"
#include "media/framerate.h"
#include "widgets/customui/customcolumn.h"

#include <QObject>

namespace Logging {

//! The kind that reads the markers of a sequence (the type of such a sequence).
constexpr int markerKind = 2;

//! The storage behind the logging table model. kind is the logging target's
//! sequence type: 2 reads the markers of a sequence, anything else the log
//! entries of a capture. Returned entries are new, unmarked and the caller's.
//! The model calls it from its request thread only, one call at a time, so an
//! implementation may block on its server.
class LogDataProviderInterface : public QObject
{
    Q_OBJECT

public:
    explicit LogDataProviderInterface(QObject *parent = nullptr);
    ~LogDataProviderInterface() override;

    //! Called before every write pass and every load.
    virtual void open(const Media::FrameRate &rate);
    virtual void setCustomFields(const QList<CustomColumn> &fields) = 0;
    virtual QList<LogListEntry *> fetchEntries(int kind, int id, const QString &text) = 0;
    virtual LogListEntry *fetchEntry(int kind, int dbId, bool withCustom);
    //! Whether the last read (fetchEntries, fetchEntry, findStored) went without
    //! an answer that settles it: its empty or null result then says nothing
    //! about what the server holds.
    virtual bool readFailed() const;
    //! The server id of the record that the server holds under \a uuid among the
    //! entries of \a id (kind as for fetchEntries): 0 when it holds none, -1 when
    //! that could not be read.
    virtual int findStored(int kind, int id, const QUuid &uuid);
    virtual bool canAddEntry(LogListEntry *entry) = 0;
    //! Stores the records that have no server id yet; each stored record then
    //! carries its id, a failed one keeps none.
    virtual void addEntry(LogListEntry *entry) = 0;
    //! Stores the marked fields; a record written clears its marks, a failed one
    //! keeps them.
    virtual void updateEntry(LogListEntry *entry) = 0;
    //! Deletes the records by their server ids; a record that is gone from the
    //! server afterwards has its id cleared, one the server refused keeps it.
    virtual void deleteEntry(LogListEntry *entry) = 0;
    //! Whether the server refused the last deleteEntry for want of a right: it
    //! keeps the record, and asking again changes nothing.
    virtual bool deletionRefused() const;
    //! Why the server refused the last addEntry or updateEntry for good (empty
    //! when it did not): the refused fields are unmarked, since asking again
    //! gets the same answer.
    virtual QString writeRefusal() const;
    virtual bool writesImmediately() const = 0;

signals:
    void entryAdded(Logging::LogListEntry *entry);
    void entryFetched(Logging::LogListEntry *entry);
    void entryEdited(Logging::LogListEntry *entry);
    void entryDeleted(int dbId);
};

} // namespace Logging
