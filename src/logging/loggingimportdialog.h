#pragma once

#include "data/logentrydata.h"

#include <QDialog>

//! The modal dialog that reads log entries (kind 0) or markers (kind 1) from a
//! file made by another tool, shows what it read and, on "Import", hands the
//! records and the two import options to the panel that opened it. It changes
//! no entries itself.
class LoggingImportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LoggingImportDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~LoggingImportDialog() override;

    //! Must be called before the dialog is used.
    void setImportKind(int kind);
    //! Puts the path into the dialog and reads the file at once.
    void setFileName(const QString &path);
    //! The records read when the dialog was accepted.
    QList<Kelm::LogEntryData> entries() const;
    //! Low byte: replace entries with matching times; high byte: absolute times.
    quint16 options() const;
    //! The summary shown for the last read.
    QString summary() const;
    //! The format checked (an `AssetIO::ImportExportFormat`).
    int currentFormat() const;

    //! Runs the dialog modally for \a kind, \a filePath filled in when given;
    //! true when it was accepted, with the records it read and its options.
    static bool askForImport(int kind, const QString &filePath, QList<Kelm::LogEntryData> *records,
                             quint16 *options);

    //! Files larger than this are refused, not read.
    static constexpr qint64 maximumFileSize = 64 * 1024 * 1024;
    //! How long typing in the path field pauses before the file is read.
    static void setEditDelayForTest(int milliseconds);

    //! Whether the file is being read (on a worker thread; the summary says so).
    bool isReading() const;

public slots:
    //! Takes the records read; while the file is still being read, once it is.
    void accept() override;
    //! Stops a read still going.
    void reject() override;

private:
    class LoggingImportDialogPrivate;
    LoggingImportDialogPrivate *d;
};
