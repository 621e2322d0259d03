/*
 * Drives the metadata export dialog as a user would and checks what comes out in its widgets, on
 * disk and in the settings. The helpers give the dialog sample entries and field names, the
 * default path is then computed, and the tests click format buttons or call accept(). Writing runs
 * on a worker, so a result that depends on it is polled for instead of read right after accept().
 * The tests share one temporary folder and one settings store inside it; the store is emptied
 * before each test, because a finished export changes the defaults of the next one.
 */
#include "assetio/exportfile.h"
#include "assetio/metadataexportdialog.h"
#include "data/customfielddata.h"
#include "support/messagelog.h"
#include "util/settings.h"
#include "util/settingsstore.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

using Kelm::LogEntryData;
using Media::FrameRate;
using Media::Timecode;

namespace {

const FrameRate r25(25, 1, false);

// One entry from second 1 to second 2 of hour 10. Its custom value is stored under the key "shot",
// which names() turns into the title "Shot" that the preview checks look for.
QList<LogEntryData> entries()
{
    LogEntryData entry(QImage(), "Goal", Timecode(10, 0, 1, 0, r25), Timecode(10, 0, 2, 0, r25), "comment", 4);
    entry.setCustomValue("shot", "wide");
    return {entry};
}

// Knows log-entry fields alone; asked about another kind of field it returns an empty map, so no
// custom title turns up in an asset export.
QMap<QString, QString> names(int extends)
{
    if (extends == Kelm::CustomMetaDataField::Logs)
        return {{"shot", "Shot"}};
    return {};
}

// Searches all descendants by object name, so the names used in the tests must match those of the
// dialog's form. If nothing fits, or the widget has another type than T, the result is null and
// the warning tells which name was asked for.
template<typename T>
T *child(const QWidget &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QLatin1String(name));
    if (!widget)
        qWarning() << "no widget" << name;
    return widget;
}

//! A click on the button's indicator, as a user makes it (a radio button
//! takes clicks on its indicator and label only, not on the whole row).
void clickRadio(QRadioButton *button)
{
    // Six pixels from the left edge and halfway down lands on the indicator; the default click
    // position, the centre of the widget, may lie in the empty part of a wide row.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
}

//! The dialog as a user sees it, kept in the build's test-artefacts folder.
void keepPicture(QWidget &dialog, const char *name)
{
    // The path is joined from two literals at compile time, so KELM_BINARY_DIR has to be defined
    // as a quoted string.
    const QDir folder(QStringLiteral(KELM_BINARY_DIR "/test-artefacts"));
    // Making "." creates the folder itself and also succeeds when it is already there. A failing
    // QVERIFY here marks the test as failed but returns from this helper only; the calling test
    // runs on.
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    QVERIFY(dialog.grab().save(folder.filePath(QLatin1String(name))));
}

//! A log-entry export of the sample entries, shown.
void showLogEntryExport(MetaDataExportDialog &dialog)
{
    // No file name is set here, so callers that care about the path put their own into the line
    // edit afterwards. They also wait for the window themselves, as show() returns before it is
    // exposed.
    dialog.setFieldNameSource(names);
    dialog.setMarkers(entries());
    dialog.updateDefaultFileName();
    dialog.show();
}

// Returns the object name of the first checked radio button, whether it is visible or not, and an
// empty string if none is checked.
QString checkedFormat(const QWidget &dialog)
{
    for (QRadioButton *button : dialog.findChildren<QRadioButton *>()) {
        if (button->isChecked())
            return button->objectName();
    }
    return QString();
}

QStringList visibleFormats(const QWidget &dialog)
{
    QStringList visible;
    for (QRadioButton *button : dialog.findChildren<QRadioButton *>()) {
        // isVisibleTo() asks whether the button would show if the dialog did, so the answer does
        // not depend on the dialog being on screen.
        if (button->isVisibleTo(&dialog))
            visible.append(button->objectName());
    }
    // Sorted so that the comparison does not depend on the order of the widgets in the form: CSV
    // comes before XML.
    visible.sort();
    return visible;
}

} // namespace

// Qt Test runs initTestCase() once, then init() before each of the other slots, in the order they
// are declared. The temporary folder lives as long as the test object, so files of one test are
// still there in the next; the tests therefore use different target names.
class TestMetaDataExportDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void defaultsForLogEntries();
    void assetModeOffersXmlAndCsv();
    void formatSwitchSwapsOnlyTheLastSuffix();
    void writesTheFileAndRemembersIt();
    void theWindowAnswersWhileTheFileIsWritten();
    void cancelDuringTheWriteLeavesNoFile();
    void unwritableFileIsReported();
    void nothingToExportIsReported();

private:
    QTemporaryDir m_dir;
};

void TestMetaDataExportDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // From here on the dialog's settings go to an ini file in the temporary folder, so a run
    // neither depends on nor changes the settings of the person running it.
    Settings::instance()->setStore(Settings::LocalStore,
                                   new SettingsStore(m_dir.filePath("settings.ini"), QSettings::IniFormat));
    Settings::instance()->setCurrentStore(Settings::LocalStore);
}

void TestMetaDataExportDialog::init()
{
    // Without this, a folder remembered by one test would move the default path of the next, and
    // the checks that a failed or cancelled export stores nothing would find the earlier value.
    Settings::instance()->clear();
}

void TestMetaDataExportDialog::defaultsForLogEntries()
{
    MetaDataExportDialog dialog;
    dialog.setFieldNameSource(names);
    dialog.setFileName("Match_logentries");
    dialog.setMarkers(entries());
    dialog.updateDefaultFileName();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QString("Markers Export"));
    QCOMPARE(checkedFormat(dialog), QString("radioButton_XML"));
    // The default folder differs between machines, so it is taken from the dialog and only checked
    // to exist; the file name is what is compared exactly.
    const QString folder = QFileInfo(child<QLineEdit>(dialog, "lineEdit_ExportPath")->text()).absolutePath();
    QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
    QCOMPARE(child<QLineEdit>(dialog, "lineEdit_ExportPath")->text(), folder + "/Match_logentries.xml");
    QVERIFY(child<QPlainTextEdit>(dialog, "plainTextEdit")->toPlainText().contains("username=\"Shot\""));
    // The BOM option belongs to CSV and XML is selected, so it is hidden; it appears once CSV is
    // clicked below. The other two boxes stay hidden for an export of log entries.
    QVERIFY(!child<QCheckBox>(dialog, "checkBox_csv_bom")->isVisible());
    QVERIFY(!child<QCheckBox>(dialog, "checkBox_logentries")->isVisible());
    QVERIFY(!child<QCheckBox>(dialog, "checkBox_markers")->isVisible());
    keepPicture(dialog, "metadataexportdialog-xml.png");

    clickRadio(child<QRadioButton>(dialog, "radioButton_CSV"));
    QCOMPARE(checkedFormat(dialog), QString("radioButton_CSV"));
    QVERIFY(child<QCheckBox>(dialog, "checkBox_csv_bom")->isVisible());
    keepPicture(dialog, "metadataexportdialog-csv.png");
    const QString csv = child<QPlainTextEdit>(dialog, "plainTextEdit")->toPlainText();
    // The heading says "Match" although the file name is "Match_logentries": the ending is dropped
    // for the title but kept in the path.
    QVERIFY(csv.contains("# KELM Export of Markers from Match\n"));
    // The custom field follows the fixed columns, under its title and not under its key "shot".
    QVERIFY(csv.contains("In,Out,Name,Comment,Rating,Color,Shot\n"));
    QCOMPARE(child<QLineEdit>(dialog, "lineEdit_ExportPath")->text(), folder + "/Match_logentries.csv");
    // The CSV options are stored as soon as they are clicked.
    QTest::mouseClick(child<QCheckBox>(dialog, "checkBox_csv_comments"), Qt::LeftButton);
    // The click switches the comments off, and the preview must follow at once, with no export in
    // between.
    QVERIFY(!child<QPlainTextEdit>(dialog, "plainTextEdit")->toPlainText().contains("# KELM"));
    QCOMPARE(Settings::instance()->value(Settings::Key("export/logentries/export-csv-comments")).toBool(), false);
}

void TestMetaDataExportDialog::assetModeOffersXmlAndCsv()
{
    // A remembered format that asset mode does not offer must not leave the dialog without a
    // selection. HTML is stored here, and XML is expected to be checked below.
    Settings::instance()->setValue(Settings::Key("export/assets/format_as_string"), "ImportExportHTML");
    MetaDataExportDialog dialog;
    dialog.setFieldNameSource(names);
    AssetIO::ClipLogData clip;
    clip.clip.metadata().setClipName("Only clip");
    dialog.setClips({clip});
    dialog.setImages({});
    dialog.setFiles({});
    dialog.updateDefaultFileName();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QString("Asset Export"));
    QCOMPARE(visibleFormats(dialog), (QStringList{"radioButton_CSV", "radioButton_XML"}));
    QCOMPARE(checkedFormat(dialog), QString("radioButton_XML"));
    // No file name was set, so the default is taken from the name of the single clip.
    QVERIFY(child<QLineEdit>(dialog, "lineEdit_ExportPath")->text().endsWith("/Only clip.xml"));
    QVERIFY(child<QCheckBox>(dialog, "checkBox_markers")->isVisible());
    clickRadio(child<QRadioButton>(dialog, "radioButton_CSV"));
    // The markers option is there for XML and disappears with CSV, although both formats are
    // offered for assets.
    QVERIFY(!child<QCheckBox>(dialog, "checkBox_markers")->isVisible());
    QVERIFY(child<QPlainTextEdit>(dialog, "plainTextEdit")->toPlainText().contains("Only clip"));
}

void TestMetaDataExportDialog::formatSwitchSwapsOnlyTheLastSuffix()
{
    MetaDataExportDialog dialog;
    showLogEntryExport(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    clickRadio(child<QRadioButton>(dialog, "radioButton_CSV"));
    QLineEdit *path = child<QLineEdit>(dialog, "lineEdit_ExportPath");
    // Only what follows the last dot may change: "report.final.csv" becomes "report.final.html",
    // and ".final" stays. A path without any suffix, "report", gets one appended and becomes
    // "report.txt".
    path->setText(m_dir.filePath("report.final.csv"));
    clickRadio(child<QRadioButton>(dialog, "radioButton_HTML"));
    QCOMPARE(path->text(), m_dir.filePath("report.final.html"));
    path->setText(m_dir.filePath("report"));
    clickRadio(child<QRadioButton>(dialog, "radioButton_Transcript"));
    QCOMPARE(path->text(), m_dir.filePath("report.txt"));
}

void TestMetaDataExportDialog::writesTheFileAndRemembersIt()
{
    const QString target = m_dir.filePath("out/first.xml");
    // The folder is made beforehand because the export does not create it; a target in a missing
    // folder is the failure case in unwritableFileIsReported().
    QVERIFY(QDir().mkpath(m_dir.filePath("out")));
    {
        MetaDataExportDialog dialog;
        dialog.setFieldNameSource(names);
        dialog.setMarkers(entries());
        dialog.updateDefaultFileName();
        child<QLineEdit>(dialog, "lineEdit_ExportPath")->setText(target);
        dialog.accept();
        // accept() only starts the write. The result turns to Accepted when the worker's end has
        // been handled in the event loop, which this macro keeps running.
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // What was previewed is what is written, encoded as UTF-8.
        QCOMPARE(QString::fromUtf8(file.readAll()), child<QPlainTextEdit>(dialog, "plainTextEdit")->toPlainText());
    }
    // The next export goes beside the last one, under its own name.
    MetaDataExportDialog next;
    next.setFieldNameSource(names);
    next.setFileName("Second_markers");
    next.setMarkers(entries());
    next.updateDefaultFileName();
    // The folder comes from "out/first.xml", the name from setFileName(): the result is
    // "out/Second_markers.xml".
    QCOMPARE(child<QLineEdit>(next, "lineEdit_ExportPath")->text(), m_dir.filePath("out/Second_markers.xml"));
}

void TestMetaDataExportDialog::unwritableFileIsReported()
{
    TestSupport::MessageLog log;
    MetaDataExportDialog dialog;
    showLogEntryExport(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QString target = m_dir.filePath("missing/folder/out.xml");
    child<QLineEdit>(dialog, "lineEdit_ExportPath")->setText(target);
    dialog.accept();
    QLabel *error = child<QLabel>(dialog, "label_error");
    // The label shows up only after the worker has reported back. The dialog then stays open with
    // OK enabled again, so that another path can be tried.
    QTRY_VERIFY(error->isVisible());
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.result() != QDialog::Accepted);
    QVERIFY(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(error->text().contains("out.xml"));
    // A folder is remembered after a successful export only; otherwise the next default path would
    // point to a place that cannot be written.
    QVERIFY(!Settings::instance()->value(Settings::Key("export/logentries/folder")).isValid());
}

// The chosen folder may be a network mount that stalls: the file is written
// on a worker, and the window goes on answering until it is written.
void TestMetaDataExportDialog::theWindowAnswersWhileTheFileIsWritten()
{
    MetaDataExportDialog dialog;
    showLogEntryExport(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QString target = m_dir.filePath("written.xml");
    child<QLineEdit>(dialog, "lineEdit_ExportPath")->setText(target);
    QPushButton *ok = child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
    dialog.accept();
    // No events are processed between accept() and these two checks, so they hold even if the
    // worker has already finished: its end has not been taken yet.
    QVERIFY(dialog.result() != QDialog::Accepted);
    QVERIFY(!ok->isEnabled());
    // A second accept() during the write must neither disturb it nor close the dialog early.
    dialog.accept();
    QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), child<QPlainTextEdit>(dialog, "plainTextEdit")->toPlainText());
    // Despite its name, the key holds the whole path of the file; the next dialog takes the folder
    // part from it.
    QCOMPARE(Settings::instance()->value(Settings::Key("export/logentries/folder")).toString(), target);
}

// Cancel while the file is still being written: the write is stopped, no file
// is left at the target, and neither the format nor the folder is remembered.
void TestMetaDataExportDialog::cancelDuringTheWriteLeavesNoFile()
{
    // Declared before the release guard, so on an early return the guard runs first and the writer
    // is no longer blocked when the dialog is destroyed.
    MetaDataExportDialog dialog;
    // Shared pointers, captured by value in the writer, keep the semaphores and the thread pointer
    // alive for the worker even if this function returns early.
    auto entered = std::make_shared<QSemaphore>();
    auto held = std::make_shared<QSemaphore>();
    auto writer = std::make_shared<std::atomic<QThread *>>(nullptr);
    // A failed check must not leave the writer waiting for ever.
    const auto releaseWriter = qScopeGuard([held] { held->release(); });
    dialog.setFileWriter([entered, held, writer](const QString &path, const QByteArray &bytes) {
        // Stored before "entered" is released, so the test is sure to read a set pointer once it
        // has acquired that semaphore.
        writer->store(QThread::currentThread());
        entered->release();
        held->acquire();
        return AssetIO::writeExportFile(path, bytes);
    });
    showLogEntryExport(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QString target = m_dir.filePath("cancelled.xml");
    child<QLineEdit>(dialog, "lineEdit_ExportPath")->setText(target);
    dialog.accept();
    QVERIFY(entered->tryAcquire(1, 10000));
    // The writer's thread goes only after the end it reports has been taken.
    const QPointer<QThread> thread(writer->load());
    QVERIFY(thread);
    // The writer is blocked in held->acquire() at this point, so Cancel certainly comes before the
    // real write. The window must close without waiting for the worker.
    QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    held->release();
    // The pointer turns null when the thread object is deleted. Looking for files before that
    // would prove little, as the writer might not have got to them yet.
    QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 10000);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!QFile::exists(target));
    // The trailing star and the Hidden flag also catch a leftover temporary file whose name begins
    // with that of the target.
    QCOMPARE(QDir(m_dir.path()).entryList({"cancelled.xml*"}, QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(!Settings::instance()->value(Settings::Key("export/logentries/folder")).isValid());
    QVERIFY(!Settings::instance()->value(Settings::Key("export/logentries/format_as_string")).isValid());
}

void TestMetaDataExportDialog::nothingToExportIsReported()
{
    MetaDataExportDialog dialog;
    dialog.setFieldNameSource(names);
    dialog.setClips({});
    dialog.updateDefaultFileName();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(child<QPlainTextEdit>(dialog, "plainTextEdit")->toPlainText(), QString("Nothing to export"));
    const QString target = m_dir.filePath("empty.xml");
    child<QLineEdit>(dialog, "lineEdit_ExportPath")->setText(target);
    // Refused at once, with no worker started to wait for, so the checks that follow do not poll.
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QCOMPARE(child<QLabel>(dialog, "label_error")->text(), QString("Nothing to export"));
    QVERIFY(!QFile::exists(target));
}

// Widgets need the QApplication this macro sets up. The .moc file is included because the class
// with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestMetaDataExportDialog)
#include "tst_metadataexportdialog.moc"
