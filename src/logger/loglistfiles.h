#pragma once

#include "logging/logfileformats.h"

//! The logging panel's readers and export dialog: the import/export subsystem's
//! log-list readers by format, and its metadata export dialog.
class LogListFiles : public Logging::LogFileFormats
{
public:
    QList<Kelm::LogEntryData> read(int format, QIODevice *device) override;
    void exportEntries(const QList<Kelm::LogEntryData> &records, const QString &baseName, QWidget *parent) override;
};
