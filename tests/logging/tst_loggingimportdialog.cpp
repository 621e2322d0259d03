/*
 * Runs the log import dialog against fake readers, a fake template service and files in a
 * temporary folder. Naming a file starts a read on a worker thread, so the cases wait until
 * isReading turns false before they judge the summary. accept may come before that, and the dialog
 * then closes once the read has ended. FakeLogFileFormats notes the reads and their threads, and
 * can hold a reader inside a file while a case acts. Settings and fakes are shared between the
 * cases, so init resets them before each one.
 */
#include "logging/loggingimportdialog.h"
#include "support/windowwait.h"

#include "data/importexportformat.h"
#include "fakelogfileformats.h"
#include "support/eventloopgap.h"
#include "util/settings.h"
#include "widgets/customui/customui.h"
#include "widgets/customui/fakemetadataservice.h"
#include "widgets/kelmsignals.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Template 3 knows a single log field. Files name it "Camera", while imported records carry it
// under the key "camera"; customValuesFollowTheTemplate depends on the two being different.
Kelm::CustomMetaDataConfigurationData cameraTemplate()
{
    Kelm::CustomMetaDataFieldData camera;
    camera.setID(1);
    camera.setDbKey("camera");
    camera.setName("Camera");
    camera.setType(QMetaType::QString);
    camera.setExtends(Kelm::CustomMetaDataField::Logs);
    return FakeMetadataService::configuration(3, "Logging", { camera });
}

// Overwrites the four stored values of both import kinds, such as log-import/markers/format, with
// an invalid QVariant, so that a case does not start from what another one stored.
void clearSettings()
{
    for (const char *kind : { "logentries", "markers" }) {
        for (const char *key : { "format", "folder", "replace-existing", "absolute" })
            Settings::instance()->setValue(Settings::Key(QStringLiteral("log-import/%1/%2").arg(kind, key)), QVariant());
    }
}

// The dialog reads on a worker thread; its summary is that of the read once it ends.
#define WAIT_FOR_READ(dialog) QTRY_VERIFY_WITH_TIMEOUT(!(dialog).isReading(), 30000)

//! A list of \a lines records in the fake readers' form, several megabytes
//! for a few hundred thousand lines.
QByteArray largeList(int lines)
{
    QByteArray text;
    // Forty bytes are exactly one line with a one-digit number. Longer numbers need more, 44 bytes
    // for "boat 99999", so this saves most of the regrowth but is no upper limit.
    text.reserve(lines * 40);
    for (int i = 0; i < lines; ++i)
        text += "10:00:01:00|10:00:02:00|boat " + QByteArray::number(i) + "|Camera=B\n";
    return text;
}

} // namespace

class TestLoggingImportDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void suffixChoosesTheFormat_data();
    void suffixChoosesTheFormat();
    void unusableFilesAreExplained_data();
    void unusableFilesAreExplained();
    void storedFormatTheKindLacksFallsBack();
    void customValuesFollowTheTemplate();
    void typingReadsOncePerPause();
    void importKeepsRecordsOptionsAndSettings();
    void readingLeavesTheWindowAnswering();
    void stopEndsTheReadAndKeepsNothing();
    void importWhileReadingTakesTheWholeRead();

private:
    QString write(const QString &name, const QByteArray &bytes);

    // Lives from initTestCase to cleanupTestCase, because the current template is answered from it
    // in between.
    FakeMetadataService *m_service = nullptr;
    FakeLogFileFormats *m_formats = nullptr;
    QTemporaryDir m_dir;
};

void TestLoggingImportDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_service = new FakeMetadataService;
    // The configuration has to be in the service before template 3 is chosen, or there would be
    // nothing to answer the request with.
    m_service->configurations.insert(3, cameraTemplate());
    CustomUI::instance()->setCurrentTemplate(3);
    // The registry's start-up state may arrive first: wait for the template itself.
    QTRY_COMPARE_WITH_TIMEOUT(CustomUI::instance()->currentTemplate().id(), 3, 10000);
    m_formats = new FakeLogFileFormats;
}

void TestLoggingImportDialog::cleanupTestCase()
{
    delete m_formats;
    // The spy is set up before the change to template 0, so the signal cannot slip past it. The
    // service is deleted only after the wait, as it may still be asked while the template changes.
    QSignalSpy changed(KelmSignals::instance(), &KelmSignals::signalTemplateChanged);
    CustomUI::instance()->setCurrentTemplate(0);
    changed.wait(10000);
    delete m_service;
    clearSettings();
}

void TestLoggingImportDialog::init()
{
    clearSettings();
    m_formats->reads.clear();
    m_formats->readThreads.clear();
    // stopEndsTheReadAndKeepsNothing turns this on and does not turn it off itself, so it is
    // cleared here before another case reads a file.
    m_formats->holdReads = false;
}

// Replaces a file of the same name and returns its full path, or an empty string if it cannot be
// opened. The file is closed on return, so the dialog finds all the bytes on disk.
QString TestLoggingImportDialog::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(bytes);
    return path;
}

void TestLoggingImportDialog::suffixChoosesTheFormat_data()
{
    // 0 imports log entries and 1 imports markers.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    const QByteArray line = "10:00:01:00|10:00:02:00|boat\n";
    QTest::newRow("ale") << 0 << "log.ale" << line << int(AssetIO::ImportExportAvidLogExchange);
    QTest::newRow("CSV in capitals") << 0 << "log.CSV" << line << int(AssetIO::ImportExportCSV);
    QTest::newRow("txt: transcript") << 0 << "talk.txt" << line << int(AssetIO::ImportExportTranscript);
    // The suffix alone does not settle a .txt file: the line "BEGIN subTitles" makes it a subtitle
    // file, where the plain line above counts as a transcript.
    QTest::newRow("txt with subtitles") << 0 << "subs.txt" << QByteArray("@ header\nBEGIN subTitles\n" + line)
                                        << int(AssetIO::ImportExportAvidSubtitle);
    // Markers have no transcript or ALE import, so these suffixes leave the format at XML.
    QTest::newRow("markers: txt keeps xml") << 1 << "marks.txt" << line << int(AssetIO::ImportExportXML);
    QTest::newRow("markers: ale keeps xml") << 1 << "marks.ale" << line << int(AssetIO::ImportExportXML);
}

void TestLoggingImportDialog::suffixChoosesTheFormat()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    LoggingImportDialog dialog;
    dialog.setImportKind(kind);
    dialog.setFileName(write(name, bytes));
    WAIT_FOR_READ(dialog);
    QCOMPARE(dialog.currentFormat(), format);
    if (kind == 1) {
        // The XML and CSV readers give log entries, not markers.
        QVERIFY(m_formats->reads.isEmpty());
        QVERIFY2(dialog.summary().contains("Read 0 marker"), qPrintable(dialog.summary()));
        return;
    }
    // Exactly one read, in the chosen format: the dialog must not first read the file in the
    // format it had before the name was set.
    QCOMPARE(m_formats->reads, QList<int>{ format });
    // Cut short so that it matches "entry" as well as "entries".
    QVERIFY2(dialog.summary().contains("Read 1 log entr"), qPrintable(dialog.summary()));
}

void TestLoggingImportDialog::unusableFilesAreExplained_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "gone.xml" << "does not exist.";
    QTest::newRow("document") << "notes.docx" << "looks like a document.";
    QTest::newRow("spreadsheet in capitals") << "sheet.XLSX" << "looks like a spreadsheet.";
    QTest::newRow("empty") << "empty.csv" << "was empty.";
    QTest::newRow("folder") << "folder.csv" << "is not a regular file.";
    // Nothing ever writes to this pipe. Opening it to read would block, so the dialog has to turn
    // it down by its type.
    QTest::newRow("pipe") << "pipe.csv" << "is not a regular file.";
    QTest::newRow("too large") << "huge.csv" << "is too large to import";
}

void TestLoggingImportDialog::unusableFilesAreExplained()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    const QString path = m_dir.filePath(name);
    // Each row starts with nothing at the path. mkfifo fails if a file is there already, and the
    // "missing" row needs the path to stay empty.
    QFile::remove(path);
    if (name.startsWith("notes") || name.startsWith("sheet"))
        write(name, "10:00:01:00|10:00:02:00|boat\n");
    else if (name.startsWith("empty"))
        write(name, QByteArray());
    else if (name.startsWith("folder"))
        QVERIFY(QDir(m_dir.path()).mkpath(name));
    else if (name.startsWith("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (name.startsWith("huge")) {
        // Sparse: one byte past the cap costs no disk.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(LoggingImportDialog::maximumFileSize + 1));
    }
    LoggingImportDialog dialog;
    dialog.setImportKind(0);
    dialog.setFileName(path);
    WAIT_FOR_READ(dialog);
    QVERIFY2(dialog.summary().contains(message), qPrintable(dialog.summary()));
    QVERIFY(dialog.summary().contains(path));
    // The file was turned down before any reader saw it, so accepting the dialog afterwards has
    // nothing to hand over.
    QVERIFY(m_formats->reads.isEmpty());
    dialog.accept();
    QVERIFY(dialog.entries().isEmpty());
}

void TestLoggingImportDialog::storedFormatTheKindLacksFallsBack()
{
    Settings::instance()->setValue(Settings::Key("log-import/markers/format"), int(AssetIO::ImportExportTranscript));
    // Has to be announced before the dialog is made. Qt Test also fails the case if the message
    // never comes, so this checks the warning as well as silencing it. In its text 12 is the
    // stored transcript format and 2 is XML.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ImportFormat 12 not available.*Falling back to default: 2"));
    LoggingImportDialog dialog;
    dialog.setImportKind(1);
    QCOMPARE(dialog.currentFormat(), int(AssetIO::ImportExportXML));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Markers Import"));
}

void TestLoggingImportDialog::customValuesFollowTheTemplate()
{
    const QString path = write("custom.csv", "10:00:01:00|10:00:02:00|boat|Camera=B|Lens=50mm\n"
                                             "10:00:03:00|10:00:04:00|quay|Camera=A|Lens=35mm\n");
    LoggingImportDialog dialog;
    dialog.setImportKind(0);
    dialog.setFileName(path);
    // Accepted without waiting for the read, so the result is polled for and the entries are
    // looked at only after it has turned to Accepted.
    dialog.accept();
    QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
    const QList<Kelm::LogEntryData> records = dialog.entries();
    QCOMPARE(records.size(), 2);
    // The value sits under the template's key, and Lens is absent because the template has no such
    // field.
    QCOMPARE(records.at(0).custom(), (QVariantMap{ { "camera", "B" } }));
    QCOMPARE(records.at(1).custom(), (QVariantMap{ { "camera", "A" } }));
    QVERIFY2(dialog.summary().contains("Import warnings:\nNo import mapping for field 'Lens'"), qPrintable(dialog.summary()));
    // Once for the column, however many records carry it.
    QCOMPARE(dialog.summary().count("'Lens'"), 1);
}

void TestLoggingImportDialog::typingReadsOncePerPause()
{
    const QString path = write("typed.xml", "10:00:01:00|10:00:02:00|boat\n");
    // With no delay the read is due as soon as the event loop runs, so the case need not wait out
    // a real pause. The setting is static and is put back to 400 at the end for the cases that
    // follow.
    LoggingImportDialog::setEditDelayForTest(0);
    LoggingImportDialog dialog;
    dialog.setImportKind(0);
    auto *edit = dialog.findChild<QLineEdit *>("lineEdit_ImportPath");
    QVERIFY(edit);
    // The field can already hold a start folder, which would end up in front of the typed path.
    edit->clear();
    QTest::keyClicks(edit, path);
    // The keys arrive without the event loop getting to the delayed read, so not one of the
    // half-typed paths has been tried.
    QVERIFY(m_formats->reads.isEmpty());
    QTRY_COMPARE(m_formats->reads.size(), 1);
    WAIT_FOR_READ(dialog);
    QVERIFY(dialog.summary().contains("Read 1 log entr"));
    // Typing the same path again reads nothing more.
    QTest::keyClick(edit, Qt::Key_Space);
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Lets a read that was wrongly scheduled begin, so that the count below would show it.
    QCoreApplication::processEvents();
    QCOMPARE(m_formats->reads.size(), 1);
    LoggingImportDialog::setEditDelayForTest(400);
}

void TestLoggingImportDialog::importKeepsRecordsOptionsAndSettings()
{
    const QString path = write("kept.csv", "10:00:01:00|10:00:02:00|boat\n");
    {
        // This dialog is gone at the end of the block, so what the next one shows can come only
        // from the settings.
        LoggingImportDialog dialog;
        dialog.setImportKind(0);
        dialog.setFileName(path);
        dialog.findChild<QCheckBox *>("checkBox_replaceExisting")->setChecked(true);
        dialog.findChild<QCheckBox *>("checkBox_absolute")->setChecked(false);
        // Replacing existing entries is bit 0. The absolute option is unchecked first so that it
        // adds no bit of its own.
        QCOMPARE(dialog.options(), quint16(0x0001));
        dialog.accept();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.entries().size(), 1);
        QCOMPARE(dialog.entries().first().comment(), QStringLiteral("boat"));
    }
    const QString folder = QFileInfo(path).absolutePath();
    QCOMPARE(Settings::instance()->value(Settings::Key("log-import/logentries/folder")).toString(), folder);
    QCOMPARE(Settings::instance()->value(Settings::Key("log-import/logentries/format")).toInt(),
             int(AssetIO::ImportExportCSV));
    // Reopened, the dialog starts in the last file's folder and reads nothing
    // until a file is named; rejected, it keeps nothing.
    m_formats->reads.clear();
    LoggingImportDialog again;
    again.setImportKind(0);
    QVERIFY(m_formats->reads.isEmpty());
    // The folder is shown with a separator at its end, so a file name can be typed straight after
    // it.
    QCOMPARE(again.findChild<QLineEdit *>("lineEdit_ImportPath")->text(), folder + QDir::separator());
    QCOMPARE(again.currentFormat(), int(AssetIO::ImportExportCSV));
    QCOMPARE(again.options(), quint16(0x0001));
    again.reject();
    QVERIFY(again.entries().isEmpty());
    QCOMPARE(Settings::instance()->value(Settings::Key("log-import/logentries/folder")).toString(), folder);
    // A setting that still names the file (as earlier versions stored it)
    // opens its folder, without reading the file.
    Settings::instance()->setValue(Settings::Key("log-import/logentries/folder"), path);
    LoggingImportDialog older;
    older.setImportKind(0);
    QVERIFY(m_formats->reads.isEmpty());
    QCOMPARE(older.findChild<QLineEdit *>("lineEdit_ImportPath")->text(), folder + QDir::separator());
}

void TestLoggingImportDialog::readingLeavesTheWindowAnswering()
{
    const QString path = write("large.csv", largeList(100000));
    LoggingImportDialog dialog;
    dialog.setImportKind(0);
    dialog.show();
    // The progress bar's isVisible stays false while its window is hidden, so the checks below
    // mean something only once the dialog is shown.
    QVERIFY(TestSupport::exposed(&dialog));
    auto *bar = dialog.findChild<QProgressBar *>("progressBar");
    auto *import = dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
    QVERIFY(!bar->isVisible());
    // Started before the file is named, so it covers the start of the read, the wait and the
    // filling of the summary.
    const TestSupport::EventLoopGap meter;
    dialog.setFileName(path);
    // The window shows that it reads, and offers no import of a half-read file.
    QVERIFY(dialog.isReading());
    QVERIFY(bar->isVisible());
    QVERIFY(!import->isEnabled());
    QVERIFY2(dialog.summary().contains("Reading large.csv"), qPrintable(dialog.summary()));
    WAIT_FOR_READ(dialog);
    // The file is read off the window's thread, however long it takes.
    {
        // The worker thread adds to this list, so it is read under the fake's lock, which is held
        // no longer than these checks.
        QMutexLocker lock(&m_formats->mutex);
        QVERIFY(!m_formats->readThreads.isEmpty());
        QVERIFY(!m_formats->readThreads.contains(QThread::currentThread()));
    }
    QVERIFY2(meter.longest() < TestSupport::guiStallLimitMs, qPrintable(QString("the window stood still for %1 ms").arg(meter.longest())));
    QVERIFY2(dialog.summary().contains("Read 100000 log entries"), qPrintable(dialog.summary()));
    QVERIFY(!bar->isVisible());
    QVERIFY(import->isEnabled());
}

void TestLoggingImportDialog::stopEndsTheReadAndKeepsNothing()
{
    constexpr int lines = 300000;
    const QString path = write("stopped.csv", largeList(lines));
    LoggingImportDialog dialog;
    dialog.setImportKind(0);
    dialog.show();
    QVERIFY(TestSupport::exposed(&dialog));
    // Stop is pressed while the reader is surely inside the file, however the
    // threads are scheduled.
    m_formats->holdReads = true;
    dialog.setFileName(path);
    // The result is kept and checked only after goOn is released. A failed check returns from the
    // case at once, and would otherwise leave a held reader behind.
    const bool underWay = m_formats->underWay.tryAcquire(1, 30000);
    auto *stop = dialog.findChild<QPushButton *>("pushButton_Stop");
    QVERIFY(stop->isVisible());
    QElapsedTimer clock;
    clock.start();
    // The reader is still held during the click, so the stop request is in place before it goes on
    // to further lines.
    QTest::mouseClick(stop, Qt::LeftButton);
    m_formats->goOn.release();
    QVERIFY(underWay);
    WAIT_FOR_READ(dialog);
    // The reader ended at its next read of the file, not at the file's end.
    QVERIFY2(m_formats->linesRead < lines / 10,
             qPrintable(QString("the reader went on for %1 of %2 lines after Stop").arg(m_formats->linesRead).arg(lines)));
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs,
             qPrintable(QString("the read ended %1 ms after Stop").arg(clock.elapsed())));
    // What a stopped read found is not the file's content: it is not offered.
    QVERIFY2(dialog.summary().contains("was stopped: nothing was read"), qPrintable(dialog.summary()));
    // The space matters: "Read " opens the line that reports a finished read, and the message
    // about the stop does not contain it.
    QVERIFY(!dialog.summary().contains("Read "));
    // With no read under way the dialog closes at once, so the result is compared directly and not
    // polled for.
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.entries().isEmpty());
}

void TestLoggingImportDialog::importWhileReadingTakesTheWholeRead()
{
    const QString path = write("pressed.csv", largeList(100000));
    LoggingImportDialog dialog;
    dialog.setImportKind(0);
    dialog.setFileName(path);
    QVERIFY(dialog.isReading());
    // Import pressed before the file is read takes all of it once it is.
    dialog.accept();
    // The dialog stays open after accept until the read has ended; 30 seconds bound the wait on a
    // slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 30000);
    QCOMPARE(dialog.entries().size(), 100000);
    // Lines are numbered from 0, so the last of 100000 is 99999. Together with the count this
    // shows that the end of the file was not cut off.
    QCOMPARE(dialog.entries().last().comment(), QStringLiteral("boat 99999"));
}

QTEST_MAIN(TestLoggingImportDialog)
#include "tst_loggingimportdialog.moc"
