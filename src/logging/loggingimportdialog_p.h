#pragma once

#include "logging/loggingimportdialog.h"

#include "data/customfielddata.h"

#include <QSharedPointer>

#include <atomic>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class ReadingProgress;

namespace Logging {
class LogFileFormats;
}

//! One read of a log list on the worker thread: what it was asked and what it
//! found, shared with the dialog while the worker runs.
struct LogListRead
{
    // Asked:
    QString path;
    int format = 0;
    int kind = 0;
    //! Whether a text file may turn out to be an Avid subtitle list.
    bool mayBeSubtitles = false;
    QList<Kelm::CustomMetaDataFieldData> fields;
    Logging::LogFileFormats *formats = nullptr;
    // Found:
    std::atomic<qint64> position{0};
    std::atomic<qint64> size{0};
    QList<Kelm::LogEntryData> records;
    QString summary;
    int formatRead = 0;
    bool isFolder = false;
};

class LoggingImportDialog::LoggingImportDialogPrivate : public QObject
{
    Q_OBJECT

public:
    explicit LoggingImportDialogPrivate(LoggingImportDialog *dialog);

    void buildForm();
    void init();
    void setImportPath(const QString &path);
    //! Starts reading the file the path field names with the checked format.
    void startRead();
    void endRead();
    //! Runs on the worker thread.
    static void readFile(LogListRead &read);
    static void remapCustomValues(LogListRead &read, QStringList *warnings);
    void showSummary(const QString &text);
    int currentFormat() const;
    void saveSettings();
    QString settingsGroup() const;

    LoggingImportDialog *q;
    QLineEdit *path = nullptr;
    QPushButton *choose = nullptr;
    QRadioButton *xml = nullptr;
    QRadioButton *csv = nullptr;
    QRadioButton *transcript = nullptr;
    QRadioButton *avidSubtitle = nullptr;
    QRadioButton *avidMarkers = nullptr;
    QRadioButton *ale = nullptr;
    QPlainTextEdit *summary = nullptr;
    ReadingProgress *reading = nullptr;
    QPushButton *importButton = nullptr;
    QCheckBox *replaceExisting = nullptr;
    QCheckBox *absolute = nullptr;
    QButtonGroup *formats = nullptr;
    QTimer *editDelay = nullptr;
    QSharedPointer<LogListRead> current;
    //! Accept was asked for while the file was being read: done once it is read.
    bool acceptWhenRead = false;
    bool readIsFolder = false;
    int kind = 0;
    //! The path and format of the last read: an edit that changes neither reads nothing.
    QString readPath;
    int readFormat = -1;
    QList<Kelm::LogEntryData> read;
    QList<Kelm::LogEntryData> accepted;

public slots:
    void onImportFormatChanged();
    void onSelectImportPath();
    void onImportPathEdited();
};
