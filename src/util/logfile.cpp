/*
 * Loggers hand out their device through output(), which opens the file on demand, writes a header
 * and starts a new file once the size limit is passed. The header and the numbered name carry the
 * same start time and number, so a live file left behind by an earlier run can still be given its
 * proper name from its first line. ProcessLogger feeds itself from a timer and takes the mutex
 * around output() and the write, as any other writer must. After close(), output() gives null
 * until FileLogger::setOutput() lifts that state.
 */
#include "util/logfile.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimerEvent>

#include <cstdio>

#include "util/settings.h"

namespace Log {

namespace {

const Settings::Key maxLogFileSizeKey("log/max-log-file-size");
const Settings::Key processLogIntervalKey("log/process-log-interval");
const Settings::Key logDirKey("log/log-dir");

// Compared with the device's position, so in bytes: 12 * 1024 * 1024. The interval below is in
// milliseconds, as startTimer() takes it.
const qint64 defaultMaxLogFileSize = 12582912;
const int defaultProcessLogInterval = 2000;

void toStderr(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

void toStdout(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

} // namespace

const char *const limitMarker = "\nLog file limit exceeded.  Starting new file";
const char *const exitMarker = "\n\n*************exit***************";

// Lower-casing comes first because remove() is case-sensitive: "KelmLogServer" becomes "log".
QString applicationLogName()
{
    return QCoreApplication::applicationName()
        .toLower()
        .remove(QStringLiteral("kelm"))
        .remove(QStringLiteral("server"));
}

QString dataLocation()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(path);
    return path;
}

// The list is built once, on the first call. The data folder depends on the application name, so
// that name must be set before anything logs.
QList<QDir> logDirectories(const QString &)
{
    static const QList<QDir> folders{QDir(dataLocation()), QDir(QDir::tempPath())};
    return folders;
}

QString stampText(const QDateTime &start)
{
    return start.toString(QStringLiteral("yyyyMMdd.hhmmsszzz"));
}

// A backslash counts as a separator on every platform, and "." and ".." are refused because they
// name folders.
bool isOwnFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// The number is padded to at least three digits: base "app", suffix "log", stamp S and number 7
// give "app-S.007.log".
QString rotatedFileName(const QDir &folder, const QString &baseName, const QString &suffix, const QString &stamp,
                        int fileNumber)
{
    return folder.absoluteFilePath(QStringLiteral("%1-%2.%3.%4")
                                       .arg(baseName, stamp)
                                       .arg(fileNumber, 3, 10, QLatin1Char('0'))
                                       .arg(suffix));
}

QString rotatedNameFromHeader(const QFileInfo &file)
{
    if (!file.exists())
        return QString();
    QByteArray line;
    {
        QFile input(file.absoluteFilePath());
        if (input.open(QIODevice::ReadOnly))
            line = input.readLine();
    }
    // Runs of asterisks collapse, so a header yields the time, the number and the line end. Fewer
    // than two parts means no header, and the empty result makes output() remove the file.
    const QStringList parts = QString::fromUtf8(line).split(QLatin1Char('*'), Qt::SkipEmptyParts);
    if (parts.size() < 2) {
        toStderr("unexpected first line:" + parts.join(QStringLiteral("XX")).toLocal8Bit());
        return QString();
    }
    const QDateTime start =
        QDateTime::fromString(parts.at(0).trimmed(), QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
    const int number = parts.at(1).trimmed().toInt();
    // A time that does not parse leaves the stamp empty and a number that does not parse counts as
    // 0; the file still gets a name.
    return rotatedFileName(file.dir(), file.baseName(), file.suffix(), start.isValid() ? stampText(start) : QString(),
                           number);
}

// The time format must stay the one rotatedNameFromHeader() parses, or leftover files lose their
// stamp.
QByteArray headerText(const QDateTime &start, int fileNumber)
{
    return QStringLiteral("****************%1****%2****************\n\n")
        .arg(start.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")))
        .arg(fileNumber)
        .toLatin1();
}

std::unique_ptr<QFile> tryOpen(const QString &name, const QList<QDir> &folders)
{
    for (const QDir &folder : folders) {
        auto file = std::make_unique<QFile>(folder.absoluteFilePath(name));
        // Unbuffered: a line is on disk once written, even if the program dies next.
        if (file->open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered)) {
            toStdout("tryOpen: opened file for writing: " + file->fileName().toLocal8Bit() + '\n');
            return file;
        }
        toStderr("QIODeviceManager: failed to open file\n");
        toStderr("tryOpen: failed to open file for writing: " + file->fileName().toLocal8Bit() + '\n');
    }
    return nullptr;
}

// ---- Logger ----------------------------------------------------------------

Logger::Logger()
    : m_sizeLimit(Settings::instance()->value(maxLogFileSizeKey, defaultMaxLogFileSize).toLongLong()),
      m_startTime(QDateTime::currentDateTime())
{
}

Logger::~Logger() = default;

QList<QDir> Logger::directories() const
{
    return m_directories.isEmpty() ? logDirectories(QStringLiteral("kelm")) : m_directories;
}

QIODevice *Logger::output()
{
    if (m_closed)
        return nullptr;
    // A file the user named by its path is only ever appended to: it never
    // rotates, and nothing of it is moved or deleted.
    const bool ownFile = isOwnFileName(m_name);
    // A negative limit turns rotation off. The check runs before the next write, so a file can
    // pass the limit by its last record: with the default, position 12582912 keeps the file and
    // 12582913 ends it.
    if (m_device && (m_sizeLimit < 0 || m_device->pos() <= m_sizeLimit || !ownFile))
        return m_device.get();

    // first() needs a non-empty list, which directories() ensures by falling back to the log
    // folders when none were set.
    const QList<QDir> folders = directories();
    const QFileInfo live(folders.first().absoluteFilePath(m_name));
    if (m_device) {
        // Past the limit: mark, close and number the file just written, in the
        // folder it was really opened in (the fallback folder included).
        finishFile(limitMarker);
    } else if (live.exists() && ownFile) {
        // Left by a logger that never closed it.
        const QString target = rotatedNameFromHeader(live);
        if (target.isEmpty())
            QFile::remove(live.absoluteFilePath());
        else
            QFile::rename(live.absoluteFilePath(), target);
    }

    m_device = tryOpen(m_name, folders);
    if (!m_device) {
        // With no device stored, the next call tries the folders again; until then filePath()
        // names the place in the first folder.
        toStderr("DebugLogger::setOutput: failed to open input or output file:" + m_name.toLatin1() + '\n');
        m_filePath = live.absoluteFilePath();
        return nullptr;
    }
    m_filePath = QFileInfo(m_device->fileName()).absoluteFilePath();
    m_device->write(headerText(m_startTime, m_fileNumber));
    // Counted up after the header is written, so finishFile() subtracts one: the first file has 0
    // in its header and "000" in its name while the counter is already 1.
    ++m_fileNumber;
    return m_device.get();
}

// Takes the mutex itself, so a caller that already holds it would deadlock. The closed state is
// set even when no file was opened, which keeps a late output() from creating one.
void Logger::close()
{
    QMutexLocker lock(&m_mutex);
    m_closed = true;
    if (!m_device)
        return;
    finishFile(exitMarker);
}

// Needs an open device. The file is closed before it is renamed; one the user named by a path gets
// the marker but stays where it is.
void Logger::finishFile(const char *marker)
{
    m_device->write(marker);
    m_device->close();
    m_device.reset();
    const QFileInfo written(m_filePath);
    if (written.exists() && isOwnFileName(m_name))
        QFile::rename(m_filePath, rotatedFileName(written.dir(), written.baseName(), written.suffix(),
                                                  stampText(m_startTime), m_fileNumber - 1));
}

// The file number is not reset, so numbering goes on across outputs while the stamp changes.
void FileLogger::setOutput(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_name = name;
    m_startTime = QDateTime::currentDateTime();
    m_closed = false;
}

// ---- DebugLogger -----------------------------------------------------------

namespace {

QMutex g_debugLoggerMutex;
QSharedPointer<DebugLogger> g_debugLogger;

} // namespace

QSharedPointer<DebugLogger> DebugLogger::instance()
{
    if (QSharedPointer<DebugLogger> existing = current())
        return existing;
    // Built outside the lock: building reads a setting, which may log.
    QSharedPointer<DebugLogger> fresh(new DebugLogger);
    QMutexLocker lock(&g_debugLoggerMutex);
    // Another thread may have stored its logger in the meantime. The spare one is then destroyed
    // after the unlock, because fresh was declared before lock.
    if (!g_debugLogger)
        g_debugLogger = fresh;
    return g_debugLogger;
}

QSharedPointer<DebugLogger> DebugLogger::current()
{
    QMutexLocker lock(&g_debugLoggerMutex);
    return g_debugLogger;
}

void DebugLogger::release()
{
    // Declared before the lock so that it is destroyed after the unlock: if this was the last
    // reference, the logger's destructor runs without the mutex held.
    QSharedPointer<DebugLogger> last;
    QMutexLocker lock(&g_debugLoggerMutex);
    last.swap(g_debugLogger);
}

// ---- ProcessLogger ---------------------------------------------------------

ProcessLogger::ProcessLogger(QObject *parent) : QObject(parent) {}

ProcessLogger::~ProcessLogger() = default;

// The object belongs to the thread of the first call, and its timer fires only while that thread
// runs an event loop.
ProcessLogger *ProcessLogger::instance()
{
    static ProcessLogger *logger = new ProcessLogger;
    return logger;
}

void ProcessLogger::setOutput(const QString &name)
{
    m_name = name;
    // The old timer goes first, so when the status file cannot be opened below, sampling stays off
    // and isSampling() is false.
    if (m_timerId >= 0) {
        killTimer(m_timerId);
        m_timerId = -1;
    }
    m_statusFile.reset();
    auto status = std::make_unique<QFile>(m_statusPath);
    if (!status->open(QIODevice::ReadOnly)) {
        toStderr("QIODeviceManager: failed to open file\n");
        toStderr("ProcessLogger::setOutput: failed to open input file '" + m_statusPath.toLocal8Bit() +
                 "':" + name.toLatin1() + '\n');
        return;
    }
    m_statusFile = std::move(status);
    const int interval = Settings::instance()->value(processLogIntervalKey, defaultProcessLogInterval).toInt();
    // A zero interval would fire on every pass of the event loop, so zero, negative and
    // non-numeric settings fall back to 2000 ms.
    m_timerId = startTimer(interval > 0 ? interval : defaultProcessLogInterval, Qt::CoarseTimer);
}

void ProcessLogger::sample()
{
    if (!m_statusFile)
        return;
    const QString status = QString::fromUtf8(m_statusFile->readAll());
    const QString record = QStringLiteral("log-time: %1:\n%2\n")
                               .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")), status);
    {
        QMutexLocker lock(&m_mutex);
        if (QIODevice *device = output())
            device->write(record.toLatin1());
    }
    // Back to the start, or the next readAll() would find nothing left to read.
    m_statusFile->seek(0);
}

void ProcessLogger::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timerId)
        sample();
}

// With the application log name "app", "auto" gives "kelm-app-process.log" and "quillmere" gives
// "app-process.log". Other text is used unchanged, so a path here leads to a file that is appended
// to and never rotated.
QString processLogFileName(const QString &spec)
{
    if (spec == QLatin1String("auto"))
        return QStringLiteral("kelm-%1-%2.log").arg(applicationLogName(), QStringLiteral("process"));
    if (spec == QLatin1String("quillmere"))
        return QStringLiteral("%1-%2.log").arg(applicationLogName(), QStringLiteral("process"));
    return spec;
}

void startProcessLog(const QString &spec)
{
    ProcessLogger::instance()->setOutput(processLogFileName(spec));
}

} // namespace Log
