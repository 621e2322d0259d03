/*
 * Checks the log files on disk: their names and folders, the header and end marker, rotation by
 * size, leftovers of an earlier run, and the periodic process log. Each test points a logger at
 * temporary folders, then sets the output name, writes, and compares the files found. The size
 * limit comes from the session settings, so a test sets it before it makes its logger and
 * cleanup() takes it away again. Output of the logger itself goes to stdout and stderr, where a
 * capture object collects it.
 */
#include <QtTest>

#include "support/util_stdcapture.h"
#include "util/logfile.h"
#include "util/settings.h"

using TestSupport::StdCapture;

namespace {

// A file that cannot be opened reads as empty, so a missing log shows up as a failed comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes one line the way the message handler does.
void writeLine(Log::Logger &logger, const QByteArray &line)
{
    // Held from output() until the line is written, because output() may close a full file and
    // open the next one.
    QMutexLocker lock(&logger.mutex());
    QIODevice *device = logger.output();
    // On failure this leaves only the helper; the calling test goes on to its own checks.
    QVERIFY(device);
    device->write(line + '\n');
}

QStringList logFiles(const QDir &dir)
{
    // Sorted by name, so expected lists are written in that order. Folders are left out.
    return dir.entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void names();
    void rotationAtLimit();
    void negativeLimitNeverRotates();
    void leftoverRenamedFromHeader();
    void leftoverWithoutHeaderDeleted();
    void usersFileIsOnlyAppendedTo_data();
    void usersFileIsOnlyAppendedTo();
    void fallbackFolder();
    void unopenableEverywhere();
    void processLog();
    void processLogWithoutStatusFile();

private:
    void setLimit(const QVariant &limit);
};

void TestLogFile::initTestCase()
{
    // Both names go into the log folder's path, and the log's short name comes from the
    // application name.
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QCoreApplication::setApplicationName(QStringLiteral("KelmLoggerServer"));
}

void TestLogFile::cleanup()
{
    // An invalid value removes the session setting, so the next test starts from the default
    // limit.
    setLimit(QVariant());
}

void TestLogFile::setLimit(const QVariant &limit)
{
    Settings::instance()->setValue(Settings::Key("log/max-log-file-size"), limit, Settings::SessionStore);
}

void TestLogFile::names()
{
    QCOMPARE(Log::applicationLogName(), QStringLiteral("logger"));
    // "auto" and "quillmere" are keywords that select a built-in name; other text is taken as the
    // file name itself.
    QCOMPARE(Log::processLogFileName("auto"), QStringLiteral("kelm-logger-process.log"));
    QCOMPARE(Log::processLogFileName("quillmere"), QStringLiteral("logger-process.log"));
    QCOMPARE(Log::processLogFileName("debug"), QStringLiteral("debug"));
    // Milliseconds are padded to three digits, so 42 becomes .042. The file number is not padded
    // here, though it is in file names, where 3 becomes 003.
    QCOMPARE(Log::headerText(QDateTime(QDate(2024, 3, 5), QTime(14, 2, 11, 42)), 3),
             QByteArray("****************2024-03-05T14:02:11.042****3****************\n\n"));
    // Numbers above 999 are written in full: padding sets a least width and does not cut.
    QCOMPARE(Log::rotatedFileName(QDir("/x"), "kelm-logger", "log", "20240305.140211042", 1234),
             QStringLiteral("/x/kelm-logger-20240305.140211042.1234.log"));
    // The order is the order of trying: the application's data folder, which must exist after the
    // call, and then the temporary folder.
    const QList<QDir> folders = Log::logDirectories();
    QCOMPARE(folders.size(), 2);
    QCOMPARE(folders.at(0).absolutePath(),
             QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quillmere/KelmLoggerServer");
    QVERIFY(folders.at(0).exists());
    QCOMPARE(folders.at(1).absolutePath(), QDir::tempPath());
}

void TestLogFile::rotationAtLimit()
{
    QTemporaryDir dir;
    setLimit(0); // the header alone passes it: every file holds a header and one line
    Log::FileLogger logger;
    logger.setDirectories({QDir(dir.path())});
    // With two dots in the name, the part before the first and the part after the last are kept:
    // "my.app.log" is rotated to "my-<stamp>.<number>.log".
    logger.setOutput(QStringLiteral("my.app.log"));
    QCOMPARE(logger.sizeLimit(), qint64(0));
    StdCapture out(1);
    writeLine(logger, "first");
    writeLine(logger, "second");
    writeLine(logger, "third");
    logger.close();
    QVERIFY(out.text().contains("tryOpen: opened file for writing: " + dir.filePath("my.app.log").toLocal8Bit()));

    // The stamp is the logger's start time, the same for all files of a run; only the number tells
    // them apart.
    const QString stamp = Log::stampText(logger.startTime());
    const QStringList expected{"my-" + stamp + ".000.log", "my-" + stamp + ".001.log", "my-" + stamp + ".002.log"};
    QCOMPARE(logFiles(QDir(dir.path())), expected);
    const QByteArray limit = Log::limitMarker;
    // A file closed for its size ends with the limit marker, the one open at close() with the exit
    // marker. That last file is renamed as well, so nothing is left under the plain name.
    QCOMPARE(readAll(dir.filePath(expected[0])), Log::headerText(logger.startTime(), 0) + "first\n" + limit);
    QCOMPARE(readAll(dir.filePath(expected[1])), Log::headerText(logger.startTime(), 1) + "second\n" + limit);
    QCOMPARE(readAll(dir.filePath(expected[2])),
             Log::headerText(logger.startTime(), 2) + "third\n" + QByteArray(Log::exitMarker));
    QCOMPARE(QByteArray(Log::exitMarker), QByteArray("\n\n*************exit***************"));
}

void TestLogFile::negativeLimitNeverRotates()
{
    QTemporaryDir dir;
    setLimit(-1);
    Log::FileLogger logger;
    logger.setDirectories({QDir(dir.path())});
    logger.setOutput(QStringLiteral("kelm-logger.log"));
    StdCapture out(1);
    // 200 lines of 101 bytes make 20200 bytes, which even without the header is above the size
    // checked below.
    for (int i = 0; i < 200; ++i)
        writeLine(logger, QByteArray(100, 'x'));
    // The logger is still open, so the file has its plain name.
    QCOMPARE(logFiles(QDir(dir.path())), QStringList{"kelm-logger.log"});
    QVERIFY(QFileInfo(dir.filePath("kelm-logger.log")).size() > 20000);
}

void TestLogFile::leftoverRenamedFromHeader()
{
    QTemporaryDir dir;
    {
        QFile leftover(dir.filePath("kelm-logger.log"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        // Written as a crashed run would leave it: a header, some text and no end marker.
        leftover.write(Log::headerText(QDateTime(QDate(2024, 3, 5), QTime(14, 2, 11, 42)), 3) + "crashed\n");
    }
    Log::FileLogger logger;
    logger.setDirectories({QDir(dir.path())});
    logger.setOutput(QStringLiteral("kelm-logger.log"));
    StdCapture out(1);
    writeLine(logger, "new run");
    // Start time and number are read back from the old header, so the leftover gets the name that
    // its own run would have given it.
    QCOMPARE(logFiles(QDir(dir.path())), (QStringList{"kelm-logger-20240305.140211042.003.log", "kelm-logger.log"}));
    QVERIFY(readAll(dir.filePath("kelm-logger-20240305.140211042.003.log")).endsWith("crashed\n"));
    // Read while the logger is still open: a written line must reach the file without waiting for
    // close().
    QCOMPARE(readAll(dir.filePath("kelm-logger.log")), Log::headerText(logger.startTime(), 0) + "new run\n");
}

void TestLogFile::leftoverWithoutHeaderDeleted()
{
    QTemporaryDir dir;
    {
        QFile leftover(dir.filePath("kelm-logger.log"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("no header here\nsecond line\n");
    }
    Log::FileLogger logger;
    logger.setDirectories({QDir(dir.path())});
    logger.setOutput(QStringLiteral("kelm-logger.log"));
    // Both streams are captured: the complaint about the first line goes to stderr, the note about
    // the opened file to stdout.
    StdCapture err(2);
    StdCapture out(1);
    writeLine(logger, "fresh");
    QVERIFY(err.text().startsWith("unexpected first line:no header here"));
    QCOMPARE(logFiles(QDir(dir.path())), QStringList{"kelm-logger.log"});
    QCOMPARE(readAll(dir.filePath("kelm-logger.log")), Log::headerText(logger.startTime(), 0) + "fresh\n");
}

// "-log <path>" names a file of the user's: whatever its first line, it is
// neither deleted nor moved, at start, at the size limit or at the end.
void TestLogFile::usersFileIsOnlyAppendedTo_data()
{
    QTest::addColumn<bool>("absolute");
    QTest::newRow("absolute path") << true;
    QTest::newRow("path out of the log folder") << false;
}

void TestLogFile::usersFileIsOnlyAppendedTo()
{
    QFETCH(bool, absolute);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("logs"));
    QVERIFY(QDir(dir.path()).mkpath("mine"));
    const QString notes = dir.filePath("mine/notes.txt");
    {
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("my notes\n");
    }
    // With limit 0 one of the logger's own files would be rotated at each line, which makes this
    // the hardest case for a file that must stay in place.
    setLimit(0);
    Log::FileLogger logger;
    logger.setDirectories({QDir(dir.filePath("logs"))});
    // The relative path starts from the log folder, "logs", and leads out of it to the same notes
    // file, so it too counts as the user's.
    logger.setOutput(absolute ? notes : QStringLiteral("../mine/notes.txt"));
    StdCapture out(1);
    writeLine(logger, "first");
    writeLine(logger, "second");
    logger.close();
    QCOMPARE(logFiles(QDir(dir.filePath("mine"))), QStringList{"notes.txt"});
    QVERIFY(logFiles(QDir(dir.filePath("logs"))).isEmpty());
    const QByteArray text = readAll(notes);
    // Checks the order only for the user's own text, which must stay at the very start.
    QVERIFY2(text.startsWith("my notes\n") && text.contains("first\n") && text.contains("second\n"), text.constData());
    QVERIFY(text.endsWith(Log::exitMarker));
}

void TestLogFile::fallbackFolder()
{
    QTemporaryDir blocked;
    QTemporaryDir fallback;
    // A plain file stands where a parent folder would have to be, so the folder below it cannot be
    // created and opening the log there fails.
    QFile plain(blocked.filePath("file"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    setLimit(0);
    Log::FileLogger logger;
    logger.setDirectories({QDir(blocked.filePath("file/sub")), QDir(fallback.path())});
    logger.setOutput(QStringLiteral("kelm-logger.log"));
    StdCapture err(2);
    StdCapture out(1);
    writeLine(logger, "one");
    writeLine(logger, "two");
    logger.close();
    QVERIFY(err.text().contains("QIODeviceManager: failed to open file\ntryOpen: failed to open file for writing: "));
    // The fallback folder's files are numbered there like any others.
    const QString stamp = Log::stampText(logger.startTime());
    // Two lines at limit 0 make two files, numbered from 000: the failed attempt in the first
    // folder uses up no number.
    QCOMPARE(logFiles(QDir(fallback.path())),
             (QStringList{"kelm-logger-" + stamp + ".000.log", "kelm-logger-" + stamp + ".001.log"}));
}

void TestLogFile::unopenableEverywhere()
{
    QTemporaryDir blocked;
    QFile plain(blocked.filePath("file"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    Log::FileLogger logger;
    logger.setDirectories({QDir(blocked.filePath("file/a")), QDir(blocked.filePath("file/b"))});
    logger.setOutput(QStringLiteral("kelm-logger.log"));
    StdCapture err(2);
    // output() is called directly here, so the lock that writeLine() would take is taken by hand.
    QMutexLocker lock(&logger.mutex());
    QCOMPARE(logger.output(), nullptr);
    QCOMPARE(logger.output(), nullptr); // every call tries again
    QCOMPARE(logger.fileNumber(), 0);
    // One report for each call, not one for each folder tried.
    QCOMPARE(err.text().count("DebugLogger::setOutput: failed to open input or output file:kelm-logger.log\n"), 2);
}

void TestLogFile::processLog()
{
    QTemporaryDir dir;
    QFile status(dir.filePath("status"));
    QVERIFY(status.open(QIODevice::WriteOnly));
    // Has the layout of a Linux process status file.
    status.write("Name:\tkelm-logger\nVmRSS:\t 1234 kB\n");
    status.close();

    Log::ProcessLogger logger;
    logger.setDirectories({QDir(dir.path())});
    // Folder and status path come before setOutput(), which opens the status file and starts the
    // sampling.
    logger.setStatusPath(status.fileName());
    StdCapture out(1);
    logger.setOutput(Log::processLogFileName("auto"));
    QVERIFY(logger.isSampling());
    // Samples are taken by hand instead of waiting for the next one to fall due. The counts below
    // show that these two are the only records.
    logger.sample();
    logger.sample();
    const QByteArray text = readAll(dir.filePath("kelm-logger-process.log"));
    // Each record is the status text unchanged, followed by an empty line.
    const QByteArray record = "Name:\tkelm-logger\nVmRSS:\t 1234 kB\n\n";
    QVERIFY(text.startsWith(Log::headerText(logger.startTime(), 0)));
    QCOMPARE(text.count(record), 2);
    QCOMPARE(text.count("log-time: "), 2);
    QVERIFY(QRegularExpression("log-time: \\d\\d:\\d\\d:\\d\\d\\.\\d{3}:\nName:").match(text).hasMatch());
}

void TestLogFile::processLogWithoutStatusFile()
{
    QTemporaryDir dir;
    Log::ProcessLogger logger;
    logger.setDirectories({QDir(dir.path())});
    logger.setStatusPath(dir.filePath("missing"));
    StdCapture err(2);
    logger.setOutput(QStringLiteral("kelm-logger-process.log"));
    QVERIFY(!logger.isSampling());
    // Must do nothing when setOutput() has failed. The exact comparison of stderr shows that it
    // adds no message, and the empty folder that no log was started.
    logger.sample();
    QCOMPARE(err.text(), "QIODeviceManager: failed to open file\nProcessLogger::setOutput: failed to open input file '" +
                             dir.filePath("missing").toLocal8Bit() + "':kelm-logger-process.log\n");
    QVERIFY(logFiles(QDir(dir.path())).isEmpty());
}

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
