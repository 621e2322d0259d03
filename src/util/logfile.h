#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <memory>

//! The files behind the message log: a live file per logger that is moved to a
//! numbered name "<base>-<yyyyMMdd.hhmmsszzz>.<nnn>.<suffix>" when it passes
//! the size limit or logging stops, and the separate process log.
//! Everything here runs inside the message handler, so it reports its own
//! trouble on the standard error stream, never through the Qt message log.
namespace Log {

//! The application name in lower case without "kelm" and "server" ("logger").
QString applicationLogName();
//! The application's local data folder, created when missing.
QString dataLocation();
//! The log folders in order: the local data folder, then the temporary folder.
QList<QDir> logDirectories(const QString &prefix = QStringLiteral("kelm"));
//! Whether a log name is a plain file name, which the logger places in its own log
//! folder: only such files are rotated, moved or deleted. A name with a folder
//! part (an absolute path, "../x") points at a file of the user's, which is only
//! appended to.
bool isOwnFileName(const QString &name);
QString rotatedFileName(const QDir &folder, const QString &baseName, const QString &suffix, const QString &stamp,
                        int fileNumber);
//! The numbered name a leftover live file should get, from its header; empty
//! when the file is missing or its first line is no header.
QString rotatedNameFromHeader(const QFileInfo &file);
//! The first line of every log file.
QByteArray headerText(const QDateTime &start, int fileNumber);
QString stampText(const QDateTime &start);
extern const char *const limitMarker;
extern const char *const exitMarker;

//! Opens the name for appending in the first folder that allows it.
std::unique_ptr<QFile> tryOpen(const QString &name, const QList<QDir> &folders);

class Logger
{
public:
    Logger();
    virtual ~Logger();
    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    virtual void setOutput(const QString &name) = 0;

    //! The device to write to (opening, rotating and writing headers as
    //! needed), or null. The caller holds mutex().
    QIODevice *output();
    //! Writes the exit marker, closes the file and moves it to its numbered name.
    void close();

    QMutex &mutex() { return m_mutex; }
    QList<QDir> directories() const;
    //! Folders to use in place of the process-wide log folders.
    void setDirectories(const QList<QDir> &folders) { m_directories = folders; }
    QString name() const { return m_name; }
    QString filePath() const { return m_filePath; }
    QDateTime startTime() const { return m_startTime; }
    int fileNumber() const { return m_fileNumber; }
    qint64 sizeLimit() const { return m_sizeLimit; }
    bool detailedContext() const { return m_detailedContext; }
    void setDetailedContext(bool on) { m_detailedContext = on; }

protected:
    //! Marks and closes the live file and moves it to its numbered name.
    void finishFile(const char *marker);

    int m_fileNumber = 0;
    QString m_name = QStringLiteral("invalid");
    qint64 m_sizeLimit;
    QDateTime m_startTime;
    QMutex m_mutex;
    std::unique_ptr<QFile> m_device;
    QString m_filePath;
    bool m_detailedContext = false;
    bool m_closed = false;
    QList<QDir> m_directories;
};

class FileLogger : public Logger
{
public:
    //! Stores the name and restarts the start time; the file opens on first output.
    void setOutput(const QString &name) override;
};

//! The logger of the main log.
class DebugLogger : public FileLogger
{
public:
    //! The main logger, created on first use.
    static QSharedPointer<DebugLogger> instance();
    //! The main logger when one exists.
    static QSharedPointer<DebugLogger> current();
    //! Forgets the main logger; it is destroyed once no caller holds it.
    static void release();
};

//! Copies the process's status text into its own log at a fixed interval.
class ProcessLogger : public QObject, public Logger
{
    Q_OBJECT

public:
    explicit ProcessLogger(QObject *parent = nullptr);
    ~ProcessLogger() override;

    static ProcessLogger *instance();

    //! Stores the name and starts sampling the status file; the start time stays.
    void setOutput(const QString &name) override;
    //! The status file to sample ("/proc/self/status").
    void setStatusPath(const QString &path) { m_statusPath = path; }
    bool isSampling() const { return m_timerId >= 0; }
    //! Appends one record of the status text.
    void sample();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    std::unique_ptr<QFile> m_statusFile;
    int m_timerId = -1;
    QString m_statusPath = QStringLiteral("/proc/self/status");
};

//! Starts the process log: "auto" gives "kelm-<app>-process.log".
void startProcessLog(const QString &spec);
QString processLogFileName(const QString &spec);

} // namespace Log
