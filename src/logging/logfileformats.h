#pragma once

#include "data/logentrydata.h"

#include <QList>

class QIODevice;
class QWidget;

namespace Logging {

//! What the logging panel needs of the import/export subsystem, a later layer:
//! the readers of log lists and the export dialog. The program registers the
//! real one at start-up; without one nothing is read and nothing exported.
class LogFileFormats
{
public:
    virtual ~LogFileFormats();

    //! The records of the file on \a device (open for reading, at its start)
    //! read as the import/export format \a format (an `AssetIO::ImportExportFormat`);
    //! empty for a format without a reader. Called on a worker thread: the text
    //! formats are read a line at a time, never held whole.
    virtual QList<Kelm::LogEntryData> read(int format, QIODevice *device) = 0;
    //! Runs the export dialog for the records, its file named after \a baseName.
    virtual void exportEntries(const QList<Kelm::LogEntryData> &records, const QString &baseName,
                               QWidget *parent) = 0;

    //! The registered formats, or null. Not owned.
    static LogFileFormats *instance();
    static void setInstance(LogFileFormats *formats);
};

} // namespace Logging
