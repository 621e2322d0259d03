#pragma once

#include "data/clipdata.h"
#include "data/logentrydata.h"
#include "data/projectdata.h"
#include "data/sequenceentrydata.h"
#include "data/sharedresourcedata.h"
#include "media/timecodeperiod.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace ProjectTree {

//! What the row of one project entry shows besides the entry itself, read from the
//! metadata service: the log entry, the project clip entry with its picture, or
//! the shared resource with its picture.
struct EntryRecords
{
    Kelm::LogEntryData logEntry;
    Kelm::ProjectClipEntryData clipEntry;
    Kelm::SharedResourceData resource;
    //! Whether the shared resource's picture was read (a null picture then means
    //! it has none or it could not be had).
    bool resourcePictureRead = false;
    //! The clips of a log entry's capture, as read (none without a capture).
    QList<Kelm::ClipData> captureClips;
};

//! The part of one clip of its capture that a log entry holds.
struct LogEntryCoverage
{
    Kelm::ClipData clip;
    Media::TimecodePeriod period;
};

//! The clips of a log entry's capture laid end to end in chunk order (of clips
//! with one chunk index the last one read), each with the part of the log
//! entry's range that falls on it; clips the range misses are left out.
QList<LogEntryCoverage> logEntryCoverage(const Kelm::LogEntryData &entry, const QList<Kelm::ClipData> &clips);

//! Reads the records the row of \a entry needs, one request each, as the row's
//! item would on its own; blocks on the service, so never on the GUI thread when
//! a whole level is read.
EntryRecords readEntryRecords(const Kelm::ProjectEntryData &entry);

//! The name the service holds for what \a entry stands for (a log entry, a
//! clip entry, a sequence, a shared resource), read again; nothing when it
//! could not be read or the kind has no name of its own. Blocks on the service.
std::optional<QString> readEntryName(const Kelm::ProjectEntryData &entry);

//! One level of a project (folder id -1) or of one of its folders, with the
//! records of the rows that go straight under it.
struct LevelContents
{
    //! False when the listing could not be read: the level is unknown, not empty.
    bool ok = false;
    //! What went wrong, for the user.
    QString error;
    QList<Kelm::ProjectEntryData> entries;
    //! By project entry id.
    QHash<int, EntryRecords> records;
};

//! Reads a level: its listing, then the records of its rows in the order the rows
//! are added. Runs on a worker thread; gives up (as failed) when the thread is
//! asked to stop or the run ends.
LevelContents readLevel(int projectId, int folderId);

} // namespace ProjectTree
