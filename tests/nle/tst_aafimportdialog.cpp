#include "nle/aafimportdialog.h"
#include "nle/aafimportdialog_p.h"
#include "nle/aafimportthreadremote.h"
#include "nle/nlemediadragexport.h"
#include "widgets/projecthandovers.h"

#include "aafimportfixture.h"
#include "assets/assetsfixture.h"
#include "support/messagelog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <atomic>

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;
using TestSupport::MessageLog;
using Private = AafImportDialog::AafImportDialogPrivate;

namespace {

// Tests write options through this key before a dialog is built and read them after it has closed,
// so the sub keys must be spelled as the dialog spells them.
Settings::Key option(const char *subKey) { return Settings::Key(Settings::Key("aafimport"), Settings::Key(subKey)); }

// The options that cleanup() removes. Accepting a dialog stores options and storedOptions() sets
// them directly, so a key left out here would carry its value into the next test or data row.
const char *const optionKeys[] = {"appendmarkers", "appendlogs",    "addmarkersclips", "addmarkersseqs",
                                  "showclips",     "showmarkers",   "showmetadata",    "showsequences",
                                  "showlogentries", "relink",       "relink-on-clipname", "relink-on-filename"};

// Collects the texts of column 0 depth first, each parent ahead of its children: a row A with
// child B, followed by a row C, gives A, B, C. The other columns are left out.
QStringList itemTexts(const QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
{
    QStringList texts;
    // A null model gives an empty list, so the function can be called before a tree has been
    // built.
    for (int r = 0; model && r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        texts << index.data().toString();
        texts << itemTexts(model, index);
    }
    return texts;
}

} // namespace

// QtTest runs the private slots in the order they are declared, calls init() and cleanup() around
// every data row, and pairs a slot with the one of the same name ending in _data.
class tst_AafImportDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void storedOptions_data();
    void storedOptions();
    void relinkItems_data();
    void relinkItems();
    void unreadableFileLeavesOnlyCancel_data();
    void unreadableFileLeavesOnlyCancel();
    void importWritesWhatTheTreeKeeps();
    void failedWriteIsReported();
    void sequenceEntriesHoldTheirMarkers_data();
    void sequenceEntriesHoldTheirMarkers();
    void treeIsLinkedOffTheWindowThread();
    void importWritesOffTheWindowThread();
    void droppedAafFileOpensTheDialog();
    void closingDuringTheParseDoesNotWaitForTheServer();

private:
    QString writeAaf();

    AssetsFixture m_fixture;
    QTemporaryDir m_dir;
    std::atomic<int> m_nextId{100};
    // The installed handler holds a reference to this, so a change takes effect with the next
    // request and needs no new handler.
    std::atomic<bool> m_failEntries{false};
};

// A check that fails here keeps the whole test class from running, which is right because without
// the server no import test means anything.
void tst_AafImportDialog::initTestCase()
{
    QVERIFY(m_fixture.start());
    AafImportDialog::registerSettings();
    m_fixture.server.setHandler(aafServer(m_nextId, m_failEntries));
}

// Request counts are compared exactly, so each data row has to begin with an empty record;
// otherwise the requests of the rows before would be added to its own.
void tst_AafImportDialog::init()
{
    m_fixture.server.clearRequests();
    // Reset here and not at the end of the test that sets it, because a failed check leaves a test
    // function at once.
    m_failEntries = false;
}

// Also runs after a failed test, so stored options do not leak from it either.
void tst_AafImportDialog::cleanup()
{
    for (const char *key : optionKeys)
        Settings::instance()->remove(option(key));
}

QString tst_AafImportDialog::writeAaf()
{
    const QString path = m_dir.filePath(QStringLiteral("edit.aaf"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 edit", 13));
    return path;
}

void tst_AafImportDialog::form()
{
    AafImportDialog dialog;
    // The private part is a QObject child of the dialog, which is how the tests reach its widgets
    // and state. The pointer is good only as long as the dialog lives.
    auto *d = dialog.findChild<Private *>();
    QVERIFY(d);
    QCOMPARE(dialog.objectName(), QStringLiteral("aaf_import_dialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Import Aaf"));
    QCOMPARE(dialog.property("kelm-custom-dialog").toString(), QStringLiteral("light"));
    for (const char *name : {"summary_treeView", "newfolder_checkBox", "folder_lineEdit", "showMarkersCheckBox",
                             "append_radioButton", "replace_radioButton", "addToClipCheckBox", "addToSeqCheckBox",
                             "showLogEntriesCheckBox", "logappend_radioButton", "logreplace_radioButton",
                             "relinkToMasterCheckBox", "relinkOnClipnameCheckBox", "relinkOnFilenameCheckBox",
                             "showClipsCheckBox", "showSequencesCheckBox", "showMetadataCheckBox", "progress_label",
                             "progressBar", "ok_button", "cancel_button"})
        QVERIFY2(dialog.findChild<QWidget *>(QLatin1String(name)), name);
    // Needed for the visibility checks below: in a dialog that is not shown, isVisible() is false
    // for every child and the checks would prove nothing.
    dialog.show();
    // Nothing parsed yet: both buttons off, no bar.
    QVERIFY(!d->ui.ok_button->isEnabled());
    QVERIFY(!d->ui.cancel_button->isEnabled());
    QVERIFY(!d->ui.progressBar->isVisible());
    QCOMPARE(d->ui.ok_button->text(), QStringLiteral("Import"));
    QVERIFY(d->ui.ok_button->isDefault());
    QVERIFY(!d->ui.relinkOnFilenameCheckBox->isVisible());
    // The folder name follows "Create New".
    QVERIFY(!d->ui.folder_lineEdit->isEnabled());
    QTest::mouseClick(d->ui.newfolder_checkBox, Qt::LeftButton);
    QVERIFY(d->ui.folder_lineEdit->isEnabled());
    // Without a parse result a view option changes nothing.
    QTest::mouseClick(d->ui.relinkToMasterCheckBox, Qt::LeftButton);
    // The click has switched relinking on, yet the dependent box stays off while there is no parse
    // result. startImport() therefore enables that box itself.
    QVERIFY(!d->ui.relinkOnClipnameCheckBox->isEnabled());
    QVERIFY(!d->model);
}

// Each row moves one option away from its default: "relink" is off unless stored, the other three
// are on. The test works out the expected state of the widgets from the key alone.
void tst_AafImportDialog::storedOptions_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("value");
    // The empty key makes the test store nothing, so this row shows the state of a first start.
    QTest::newRow("defaults") << QString() << false;
    QTest::newRow("relink") << "relink" << true;
    QTest::newRow("log replace") << "appendlogs" << false;
    QTest::newRow("marker replace") << "appendmarkers" << false;
    QTest::newRow("no clips") << "showclips" << false;
}

void tst_AafImportDialog::storedOptions()
{
    QFETCH(QString, key);
    QFETCH(bool, value);
    // Has to come before the dialog is built, as the widgets are checked straight after
    // construction. The temporary byte array lives until the end of the statement, so the pointer
    // passed to option() stays valid.
    if (!key.isEmpty())
        Settings::instance()->setValue(option(key.toLatin1().constData()), value);
    AafImportDialog dialog;
    const AafImportDialogUi &ui = dialog.findChild<Private *>()->ui;
    const bool relink = key == QLatin1String("relink");
    QCOMPARE(ui.relinkToMasterCheckBox->isChecked(), relink);
    QCOMPARE(ui.relinkOnClipnameCheckBox->isEnabled(), relink);
    QVERIFY(!ui.relinkOnClipnameCheckBox->isChecked());
    QVERIFY(!ui.relinkOnFilenameCheckBox->isChecked());
    // Append and replace are two buttons for one stored flag: "appendlogs" stored as false checks
    // replace and unchecks append, and in all other rows it is the other way round.
    QCOMPARE(ui.logreplace_radioButton->isChecked(), key == QLatin1String("appendlogs"));
    QCOMPARE(ui.logappend_radioButton->isChecked(), key != QLatin1String("appendlogs"));
    QCOMPARE(ui.replace_radioButton->isChecked(), key == QLatin1String("appendmarkers"));
    QCOMPARE(ui.showClipsCheckBox->isChecked(), key != QLatin1String("showclips"));
    // No row touches these six, so they must be on every time; a failure names the box.
    for (QCheckBox *box : {ui.showSequencesCheckBox, ui.showMarkersCheckBox, ui.showLogEntriesCheckBox,
                           ui.showMetadataCheckBox, ui.addToClipCheckBox, ui.addToSeqCheckBox})
        QVERIFY2(box->isChecked(), qPrintable(box->objectName()));
}

// Kinds 1 and 4 have a text of their own, while 0 and 6 show the fallback text that other numbers
// get.
void tst_AafImportDialog::relinkItems_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("tip");
    QTest::newRow("tape") << 1 << "Relinked by matching Tape MobID";
    QTest::newRow("clipname") << 4 << "Relinked by matching Clipname";
    QTest::newRow("zero") << 0 << "Relinked by matching Magic";
    QTest::newRow("six") << 6 << "Relinked by matching Magic";
}

// Checks two helpers that need no dialog. relinkItem() looks the mob up in the map of relink
// kinds: a mob found there gives a checked item with a tip, any other an unchecked item without
// one. The caller owns the item, hence the unique_ptr.
void tst_AafImportDialog::relinkItems()
{
    QFETCH(int, kind);
    QFETCH(QString, tip);
    const std::unique_ptr<QStandardItem> relinked(Private::relinkItem("m", {{"m", kind}}));
    QCOMPARE(relinked->checkState(), Qt::Checked);
    QCOMPARE(relinked->toolTip(), tip);
    QVERIFY(!relinked->isCheckable() && !relinked->isEditable());
    const std::unique_ptr<QStandardItem> kept(Private::relinkItem("other", {{"m", kind}}));
    QCOMPARE(kept->checkState(), Qt::Unchecked);
    QVERIFY(kept->toolTip().isEmpty());

    // Four cases for the size text: a clip with a real frame size, a bare clip record, a clip
    // whose size is default-built, and a key that is not in the map. Only the first gives a text,
    // the rest an empty string.
    QMap<QString, Kelm::ClipData> clips{{"v", clipWithVideo(1, "v", "/media/v.mov")}, {"a", clipRecord(2)}};
    // This is a copy, so a changed size reaches the clip only through setVideo().
    Kelm::VideoEssenceData video = clips["v"].video().first();
    video.setSize(Media::FrameSize(1920, 1080));
    clips["v"].setVideo({video});
    QCOMPARE(Private::frameSizeText("v", clips), QStringLiteral("1920 x 1080"));
    QCOMPARE(Private::frameSizeText("a", clips), QString());
    video.setSize(Media::FrameSize());
    clips["v"].setVideo({video});
    QCOMPARE(Private::frameSizeText("v", clips), QString());
    QCOMPARE(Private::frameSizeText("none", clips), QString());
}

// The last column is the number of requests the server may see: 0 where the file is turned down
// before anything is sent, 1 where the server itself refuses it.
void tst_AafImportDialog::unreadableFileLeavesOnlyCancel_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("requests");
    QTest::newRow("missing") << "missing" << "cannot be opened" << 0;
    // The test sizes its file by MaxFileBytes while this text is fixed, so the two have to be kept
    // in step.
    QTest::newRow("larger than the bound") << "large" << "files of more than 256 MB are not read" << 0;
    QTest::newRow("refused by the server") << "refused" << "did not read it (HTTP 400)" << 1;
}

void tst_AafImportDialog::unreadableFileLeavesOnlyCancel()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    QFETCH(int, requests);
    // Created before the import starts so that the parser's warning is caught.
    MessageLog log;
    QString path = m_dir.filePath(QStringLiteral("missing.aaf"));
    if (kind == QLatin1String("large")) {
        // Sparse: a byte past the bound costs no disk.
        path = m_dir.filePath(QStringLiteral("large.aaf"));
        // Goes out of scope with this block, so the file is closed before the dialog opens it.
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(AafImportThreadRemote::MaxFileBytes + 1));
    } else if (kind == QLatin1String("refused")) {
        path = writeAaf();
        m_fixture.server.setHandler([](const HttpStandInRequest &) {
            return HttpStandIn::json(QVariantMap{ { "error", "not an AAF" } }, 400);
        });
    }
    // Puts the shared handler back however the function is left, a failed check included; the
    // tests that follow would otherwise be answered with 400. The dialog is declared later and so
    // is destroyed before the handler changes.
    const auto server = qScopeGuard([this] { m_fixture.server.setHandler(aafServer(m_nextId, m_failEntries)); });
    AafImportDialog dialog;
    Private *d = startImport(dialog, path);
    // Cancel is off while the parse runs, so its being enabled marks the end of the parse, here
    // without a result.
    QTRY_VERIFY_WITH_TIMEOUT(d->ui.cancel_button->isEnabled(), 20000);
    QVERIFY(!d->ui.ok_button->isEnabled());
    QVERIFY(!d->result);
    QVERIFY(log.contains(QtWarningMsg, "No data returned from Aaf Parser"));
    // The user is told why there is nothing to import.
    const QString label = d->ui.progress_label->text();
    // The label shows the path with the platform's separators, so the expected path is converted
    // before it is looked for.
    QVERIFY2(label.contains(QDir::toNativeSeparators(path)) && label.contains(said), qPrintable(label));
    QVERIFY(!d->ui.progressBar->isVisible());
    QCOMPARE(m_fixture.server.requests().size(), requests);
    QTest::mouseClick(d->ui.cancel_button, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Cancel stores no option.
    QVERIFY(!Settings::instance()->value(option("relink")).toBool());
}

// Follows one import from the parse to the stored options. The tree is checked first, then rebuilt
// twice through a view option, then imported, so the request counts also show that rebuilding
// writes nothing twice.
void tst_AafImportDialog::importWritesWhatTheTreeKeeps()
{
    AafImportDialog dialog;
    Private *d = startImport(dialog, writeAaf());
    QTRY_VERIFY_WITH_TIMEOUT(d->ui.ok_button->isEnabled(), 20000);
    QVERIFY(d->result);
    QCOMPARE(m_fixture.server.requests("GET", "/aaf/").size(), 1);
    // Runs Qt's consistency checks on this model now and again on its change signals; a breach
    // fails the test.
    QAbstractItemModelTester tester(d->model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(d->model->columnCount(), 4);
    // The subclip starts at frame 100 and is 50 frames long. At 25 fps that is 4 s and 2 s, so
    // from 10:00:00:00 it runs to 10:00:06:00, the end being the frame after the last one.
    const QStringList texts = itemTexts(d->model.get());
    // Relinked by clip name to clip 5 at 10:00:00:00: the subclip counts from there.
    QVERIFY2(texts.contains("Good take Start 10:00:04:00 End 10:00:06:00"), qPrintable(texts.join('\n')));
    QVERIFY(texts.contains("Edit Rate 25 fps") || texts.first().startsWith("Edit Rate"));
    // The kinds are keyed by the file mob, while the tree's text shows the source mob. The lookup
    // knows only "A001" and the clip is called "A001.mov", so the match also shows that the
    // extension is dropped before asking.
    QCOMPARE(d->relinkKinds.value("fm1"), int(Private::Clipname));
    QVERIFY(!d->relinkKinds.contains("fm2"));
    QVERIFY(texts.contains("A001.mov ( mobID = sm1 )"));
    // Items are kept for column 0 only; the frame size is in column 1 of the same row.
    QCOMPARE(d->clipItems.value(d->result->clips().at(0))->index().siblingAtColumn(1).data().toString(),
             QStringLiteral("1920 x 1080"));
    // The clip that is not in the database shows its locator and cannot be chosen.
    QVERIFY(texts.contains("/lost/B002.mov"));
    // clipItems holds just the clips that can be chosen, so the clip without a database record is
    // missing from it although the tree shows it.
    QVERIFY(d->clipItems.contains(d->result->clips().at(0)));
    QVERIFY(!d->clipItems.contains(d->result->clips().at(1)));
    // A metadata name that is a clip field can be chosen; another cannot.
    const QMap<QString, QStandardItem *> metadata = d->clipMetadataItems.value(d->result->clips().at(0));
    QVERIFY(metadata.value("Scene")->isCheckable());
    QVERIFY(!metadata.value("Oddity")->isCheckable());
    // The sequence's markers are shown once, the clip's marker list once.
    QCOMPARE(texts.count("Markers"), 2);

    // Unchecking "Import clips" rebuilds without the group.
    QTest::mouseClick(d->ui.showClipsCheckBox, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!itemTexts(d->model.get()).contains("Clips"), 20000);
    QTest::mouseClick(d->ui.showClipsCheckBox, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(itemTexts(d->model.get()).contains("Clips"), 20000);
    // Import has to be enabled again before the click below, because a click on a disabled button
    // does nothing.
    QTRY_VERIFY_WITH_TIMEOUT(d->ui.ok_button->isEnabled(), 20000);

    QTest::mouseClick(d->ui.ok_button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(d->ui.ok_button->text(), QStringLiteral("Done"), 20000);
    QCOMPARE(d->ui.progress_label->text(), QStringLiteral("Finished import of %1").arg(d->fileName));
    QCOMPARE(d->ui.progressBar->value(), 100);

    // The subclip and the clip's one marker: once each, although the clip is
    // both in the sequence and among the clips.
    QCOMPARE(m_fixture.server.requests("POST", "/log_entries").size(), 2);
    const QList<HttpStandInRequest> sequences = m_fixture.server.requests("POST", "/sequences");
    QCOMPARE(sequences.size(), 1);
    // The faked search finds a "Cut" in project 9, the project imported into, so the new sequence
    // gets a numbered name instead of a second "Cut".
    QCOMPARE(requestJson(sequences.first()).toMap().value("name").toString(), QStringLiteral("Cut.1"));
    QCOMPARE(m_fixture.server.requests("POST", "/sequence_entries").size(), 2);
    // Two markers at one position, one on the cut, one near the end: all four.
    QCOMPARE(requestsUnder(m_fixture.server, "POST", "/sequence_markers").size(), 4);
    QCOMPARE(m_fixture.server.requests("POST", "/project_clips").size(), 1);
    QCOMPARE(m_fixture.server.requests("POST", "/project_entries").size(), 1);
    // Relinked: the file is not stored as the sequence's AAF.
    QCOMPARE(requestsUnder(m_fixture.server, "PUT", "/sequences/").size(), 0);
    // The scene went to the clip's metadata, once.
    QCOMPARE(requestsUnder(m_fixture.server, "PUT", "/metadata/").size(), 1);
    // Counted by the dialog itself, so a write that failed without changing the request counts
    // above would still show here.
    QCOMPARE(d->written.failures, 0);

    // After the import the same button closes the dialog. Accepting is what stores the options, in
    // contrast to Cancel.
    QTest::mouseClick(d->ui.ok_button, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(Settings::instance()->value(option("relink")).toBool());
    QVERIFY(Settings::instance()->value(option("relink-on-clipname")).toBool());
}

// The server refuses sequence entries with a 500, so the import gets as far as creating the
// sequence. A full import writes two log entries; the label names one here, because the clip's own
// marker comes after the sequences and is not reached.
void tst_AafImportDialog::failedWriteIsReported()
{
    m_failEntries = true;
    MessageLog log;
    AafImportDialog dialog;
    Private *d = startImport(dialog, writeAaf());
    QTRY_VERIFY_WITH_TIMEOUT(d->ui.ok_button->isEnabled(), 20000);
    QTest::mouseClick(d->ui.ok_button, Qt::LeftButton);
    // A failed import is no "Done".
    QTRY_COMPARE_WITH_TIMEOUT(d->ui.ok_button->text(), QStringLiteral("Close"), 20000);
    const QString label = d->ui.progress_label->text();
    QVERIFY2(label.startsWith(QStringLiteral("Import of %1 failed: Failed to add sequence entry").arg(d->fileName)),
             qPrintable(label));
    // What was written before the failure is named.
    QVERIFY2(label.contains("1 log entries, 1 sequences with 0 entries"), qPrintable(label));
    QVERIFY(log.contains(QtWarningMsg, "Failed to add Sequence Entry for clip: "));
    // The step that a successful import does once per sequence is not taken for a sequence left
    // without its entries.
    QCOMPARE(m_fixture.server.requests("POST", "/project_entries").size(), 0);
}

// The linking asks the database and the server on a worker: the window answers
// while it runs, Import waits for the tree, and a build asked for later wins
// over one still running.
void tst_AafImportDialog::sequenceEntriesHoldTheirMarkers_data()
{
    QTest::addColumn<QString>("editRate");
    QTest::addColumn<Media::Timecode>("start");
    QTest::addColumn<QList<int>>("chunks");
    QTest::addColumn<int>("firstLength");
    QTest::addColumn<QStringList>("entries"); // clip, start and end of each
    QTest::addColumn<QStringList>("times");   // of the markers a, b, cut and end in their entries
    // The sequence's first entry is the clip's first 25 frames, its second
    // starts 100 frames into the clip. Over midnight, the first runs over it;
    // with the recording in files, the first also spans two files.
    const Media::FrameRate ntsc(60000, 1001, true);
    const Media::FrameRate p50(50, 1, false);
    // A stored time is the timecode followed by a colon and its rate, for example
    // "10:00:00:10:25/1"; these are the endings for the three rates.
    const QString df = QStringLiteral(":60000/1001");
    const QString p = QStringLiteral(":50/1");
    const QString e = QStringLiteral(":25/1");
    // Ten frames are left before midnight, so 25 frames end at 00:00:00:15. Frame 100 is 90 frames
    // past midnight, 1 s and 30 frames, and 25 more give 00:00:01:55. The last marker is 24 frames
    // into the second entry, at 00:00:01:54. No labels are dropped at midnight, as drop-frame
    // skips none in minutes divisible by ten.
    QTest::newRow("59.94 drop-frame over midnight")
        << "60000/1001" << Media::Timecode(23, 59, 59, 50, ntsc) << QList<int>() << 25
        << QStringList{"5 23:59:59:50" + df + " 00:00:00:15" + df, "5 00:00:01:30" + df + " 00:00:01:55" + df}
        << QStringList{"23:59:59:50" + df, "23:59:59:50" + df, "00:00:01:30" + df, "00:00:01:54" + df};
    // The same count at 50 frames a second: frame 100 is 90 frames past midnight, which is
    // 00:00:01:40, and the second entry ends at 115 frames, 00:00:02:15.
    QTest::newRow("50p over midnight")
        << "50/1" << Media::Timecode(23, 59, 59, 40, p50) << QList<int>() << 25
        << QStringList{"5 23:59:59:40" + p + " 00:00:00:15" + p, "5 00:00:01:40" + p + " 00:00:02:15" + p}
        << QStringList{"23:59:59:40" + p, "23:59:59:40" + p, "00:00:01:40" + p, "00:00:02:14" + p};
    // The first file holds frames 0 to 9. The sequence's first 25 frames are therefore split into
    // 10 from clip 5 and 15 from clip 6, and two segments become three entries. Frame 100 lies in
    // clip 6.
    QTest::newRow("25 fps in files") << "25/1" << Media::Timecode(10, 0, 0, 0, pal) << QList<int>{10, 240}
                                     << 25
                                     << QStringList{"5 10:00:00:00" + e + " 10:00:00:10" + e,
                                                    "6 10:00:00:10" + e + " 10:00:01:00" + e,
                                                    "6 10:00:04:00" + e + " 10:00:05:00" + e}
                                     << QStringList{"10:00:00:00" + e, "10:00:00:00" + e, "10:00:04:00" + e,
                                                    "10:00:04:24" + e};
    // Twenty frames from 23:59:59:50 reach 00:00:00:10, so midnight falls inside the first file
    // and the change of file comes after it.
    QTest::newRow("59.94 drop-frame in files over midnight")
        << "60000/1001" << Media::Timecode(23, 59, 59, 50, ntsc) << QList<int>{20, 580} << 25
        << QStringList{"5 23:59:59:50" + df + " 00:00:00:10" + df, "6 00:00:00:10" + df + " 00:00:00:15" + df,
                       "6 00:00:01:30" + df + " 00:00:01:55" + df}
        << QStringList{"23:59:59:50" + df, "23:59:59:50" + df, "00:00:01:30" + df, "00:00:01:54" + df};
    QTest::newRow("50p in files over midnight")
        << "50/1" << Media::Timecode(23, 59, 59, 40, p50) << QList<int>{20, 480} << 25
        << QStringList{"5 23:59:59:40" + p + " 00:00:00:10" + p, "6 00:00:00:10" + p + " 00:00:00:15" + p,
                       "6 00:00:01:40" + p + " 00:00:02:15" + p}
        << QStringList{"23:59:59:40" + p, "23:59:59:40" + p, "00:00:01:40" + p, "00:00:02:14" + p};
    // A live capture of 13 hours: its first entry runs past half a day and
    // over midnight, and the markers after it are in the entry that follows.
    for (const Media::FrameRate &rate : {ntsc, p50}) {
        const Media::Timecode evening(20, 0, 0, 0, rate);
        // Counted by the timecode class because drop-frame labels cannot simply be multiplied out.
        // For 50p it is 46800 s times 50, 2340000 frames, from 20:00:00:00 to 09:00:00:00 the next
        // morning.
        const int length = int(Media::TimecodePeriod::framesBetween(evening, evening.addSeconds(13 * 3600)));
        const QString r = ":" + rate.toRationalString();
        // The expected text for a frame counted from the start of the capture.
        const auto at = [&](int frames) { return (evening + frames).toString() + r; };
        // The second entry goes back to frame 100, a time the first entry covers as well. The
        // marker on the cut can therefore be placed only by its position in the sequence; its
        // timecode would fit both entries.
        QTest::newRow(qPrintable(rate.toRationalString() + " a 13-hour capture over midnight"))
            << rate.toRationalString() << evening << QList<int>() << length
            << QStringList{"5 " + at(0) + " " + at(length), "5 " + at(100) + " " + at(125)}
            << QStringList{at(0), at(0), at(100), at(124)};
        // Kept in files: the first twelve and a half hours, then an hour.
        const int firstFile =
            int(Media::TimecodePeriod::framesBetween(evening, evening.addSeconds(12 * 3600 + 1800)));
        // The two files last 13.5 hours together, so the 13-hour entry ends half an hour into the
        // second one.
        const int secondFile = int(Media::TimecodePeriod::framesBetween(evening, evening.addSeconds(3600)));
        // Unlike the short rows, frame 100 is in the first file here, so the entry after the cut
        // returns to clip 5.
        QTest::newRow(qPrintable(rate.toRationalString() + " a 13-hour capture in files over midnight"))
            << rate.toRationalString() << evening << QList<int>{firstFile, secondFile} << length
            << QStringList{"5 " + at(0) + " " + at(firstFile), "6 " + at(firstFile) + " " + at(length),
                           "5 " + at(100) + " " + at(125)}
            << QStringList{at(0), at(0), at(100), at(124)};
    }
}

// Each entry of a sequence is a stretch of one file, and the sequence's
// markers land in the entries that hold them, the one on a cut in the entry
// after it.
void tst_AafImportDialog::sequenceEntriesHoldTheirMarkers()
{
    QFETCH(QString, editRate);
    QFETCH(Media::Timecode, start);
    QFETCH(QList<int>, chunks);
    QFETCH(int, firstLength);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, times);
    AafCamera camera;
    camera.editRate = editRate;
    camera.start = start;
    camera.chunks = chunks;
    camera.firstLength = firstLength;
    // The handler keeps its own copy of the camera, so only the two shared flags are held by
    // reference.
    m_fixture.server.setHandler(aafServer(m_nextId, m_failEntries, camera));
    AafImportDialog dialog;
    Private *d = startImport(dialog, writeAaf());
    QTRY_VERIFY_WITH_TIMEOUT(d->ui.ok_button->isEnabled(), 20000);
    QTest::mouseClick(d->ui.ok_button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(d->ui.ok_button->text(), QStringLiteral("Done"), 20000);
    // Put back ahead of the comparisons, since the first one that fails leaves the function.
    m_fixture.server.setHandler(aafServer(m_nextId, m_failEntries));

    // Kept in the order the requests arrived, so the comparison also checks that entries are
    // written in sequence order.
    QStringList written;
    for (const HttpStandInRequest &request : m_fixture.server.requests("POST", "/sequence_entries")) {
        const QVariantMap entry = requestJson(request).toMap();
        written << QStringLiteral("%1 %2 %3").arg(entry.value("clip_id").toInt()).arg(entry.value("start").toString(),
                                                                                     entry.value("end").toString());
    }
    QCOMPARE(written, entries);
    // Keyed by comment, which is different for each of the sequence's markers. The map sorts them
    // as a, b, cut, end, the order in which the times column lists them, so the loop below needs
    // no sorting.
    QMap<QString, QVariantMap> placed;
    for (const HttpStandInRequest &request : requestsUnder(m_fixture.server, "POST", "/sequence_markers")) {
        const QVariantMap marker = requestJson(request).toMap();
        placed.insert(marker.value("comment").toString(), marker);
    }
    QCOMPARE(placed.keys(), (QStringList{"a", "b", "cut", "end"}));
    QStringList placedTimes;
    for (const QVariantMap &marker : qAsConst(placed))
        placedTimes << marker.value("time_in_sequence_entry").toString();
    QCOMPARE(placedTimes, times);
    const auto entryOf = [&placed](const char *comment) { return placed.value(comment).value("sequence_entry_id"); };
    QCOMPARE(entryOf("a"), entryOf("b"));
    QCOMPARE(entryOf("cut"), entryOf("end"));
    // If the ids were missing from the requests, the two checks above would compare equal empty
    // values and pass; this one would then fail.
    QVERIFY(entryOf("a") != entryOf("cut"));
    QCOMPARE(d->written.failures, 0);
}

// Holds the first build of the tree inside a database lookup and shows that the window still
// answers, that a second build can overtake it, and that the late result of the first is dropped.
void tst_AafImportDialog::treeIsLinkedOffTheWindowThread()
{
    AafImportDialog dialog;
    Private *d = startImport(dialog, writeAaf());
    QThread *const window = QThread::currentThread();
    QSemaphore entered;
    QSemaphore release;
    std::atomic<bool> askedOnWindowThread{false};
    // The original answer is kept and called from the replacement. Swapping it here is in time
    // because the parse starts only after startImport() has returned.
    const auto byName = d->lookups.clipIdsForName;
    // Runs on the worker, so it only records what the test function checks later. The time limit
    // lets the worker go on even if the test fails before releasing it.
    d->lookups.clipIdsForName = [&, byName](const QString &name) {
        if (QThread::currentThread() == window)
            askedOnWindowThread = true;
        entered.release();
        release.tryAcquire(1, 10000);
        return byName(name);
    };
    QTRY_VERIFY_WITH_TIMEOUT(entered.available() > 0, 20000);
    QVERIFY(!askedOnWindowThread);
    QVERIFY(!d->ui.ok_button->isEnabled());

    // Relinking switched off while the first build still waits: the second
    // build asks nothing by name and its tree stays.
    QTest::mouseClick(d->ui.relinkToMasterCheckBox, Qt::LeftButton);
    // Three columns mean a tree built without relinking, four one built with it. There may be no
    // model yet, which counts as 0.
    QTRY_COMPARE_WITH_TIMEOUT(d->model ? d->model->columnCount() : 0, 3, 20000);
    // Two permits, because the held build may ask for the names of both clips in the description.
    release.release(2);
    // The order matters: first the held build ends, then its posted result is delivered, and only
    // then does an unchanged tree prove that the result was ignored. The wait also keeps the
    // lookup from using this function's semaphores after they are gone.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(d->model->columnCount(), 3);
    QVERIFY(d->relinkKinds.isEmpty());
    // Without relinking no mob stands for a clip here: nothing to import.
    QVERIFY(!d->ui.ok_button->isEnabled());
    QVERIFY(d->ui.cancel_button->isEnabled());
    QVERIFY(!askedOnWindowThread);
}

// The import's writes wait on the server on a worker: the window answers while
// the server holds a write, the dialog cannot be closed under them, and the
// import ends as it would have.
void tst_AafImportDialog::importWritesOffTheWindowThread()
{
    QSemaphore entered;
    QSemaphore release;
    // Set when the held write was given up after 10 s. Were the window thread itself waiting for
    // that write, it could not reach the release below, and this flag would show it.
    std::atomic<bool> gaveUp{false};
    const TestSupport::HttpStandIn::Handler plain = aafServer(m_nextId, m_failEntries);
    // Holds only the write that puts clips into the project; all other requests get the plain
    // answers at once, so the import is stopped at a known point.
    m_fixture.server.setHandler([&, plain](const HttpStandInRequest &request) {
        if (request.method == "POST" && request.target.startsWith("/project_clips")) {
            entered.release();
            if (!release.tryAcquire(1, 10000))
                gaveUp = true;
        }
        return plain(request);
    });
    AafImportDialog dialog;
    Private *d = startImport(dialog, writeAaf());
    QTRY_VERIFY_WITH_TIMEOUT(d->ui.ok_button->isEnabled(), 20000);
    int rejected = 0;
    connect(&dialog, &QDialog::rejected, [&rejected] { ++rejected; });
    QTest::mouseClick(d->ui.ok_button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(entered.available() > 0, 20000);
    // The window saw the write held: it was not waiting for it.
    QVERIFY(!gaveUp);
    // The sequence's steps moved the bar before the clips' writes.
    QVERIFY2(d->ui.progressBar->value() > 10, qPrintable(QString::number(d->ui.progressBar->value())));
    QVERIFY(!d->ui.ok_button->isEnabled() && !d->ui.cancel_button->isEnabled());
    // Both would act on an idle dialog: Escape rejects it and the box rebuilds the tree. While
    // writes are under way neither may close it.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::mouseClick(d->ui.showClipsCheckBox, Qt::LeftButton);
    QCOMPARE(rejected, 0);
    release.release();
    QTRY_COMPARE_WITH_TIMEOUT(d->ui.ok_button->text(), QStringLiteral("Done"), 20000);
    // The replaced handler refers to this function's semaphores and must not outlive them.
    m_fixture.server.setHandler(plain);
    QVERIFY(!gaveUp);
    QCOMPARE(d->ui.progress_label->text(), QStringLiteral("Finished import of %1").arg(d->fileName));
    QCOMPARE(d->written.projectEntries, 1);
    QCOMPARE(d->written.failures, 0);
    // Closing works again once the writes are done.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(rejected, 1);
}

// The project tree hands dropped AAF files to the import registered at start-up.
void tst_AafImportDialog::droppedAafFileOpensTheDialog()
{
    NleMediaDragExport::install();
    // No such file is created, so the parse ends without a result and Cancel becomes available
    // without the server.
    const QString path = m_dir.filePath(QStringLiteral("dropped.aaf"));
    QString shown;
    QTimer poll;
    // The hand-over below returns only after the modal dialog has closed, so the dialog has to be
    // worked from a timer started beforehand. It polls until Cancel is enabled, since an earlier
    // click would have no effect.
    connect(&poll, &QTimer::timeout, [&shown] {
        auto *dialog = qobject_cast<AafImportDialog *>(QApplication::activeModalWidget());
        Private *d = dialog ? dialog->findChild<Private *>() : nullptr;
        if (!d || !d->ui.cancel_button->isEnabled())
            return;
        shown = d->fileName;
        QTest::mouseClick(d->ui.cancel_button, Qt::LeftButton);
    });
    poll.start(20);
    Kelm::ProjectData project;
    project.setProjectID(9);
    QVERIFY(ProjectHandOvers::runAafImport(path, project));
    QCOMPARE(shown, path);
    // The registration is global, so it is cleared again for whatever runs after this test.
    ProjectHandOvers::setAafImport({});
}

// Escape closes the dialog while the server still parses: the window goes at
// once, not after the client's time-out and its retries.
void tst_AafImportDialog::closingDuringTheParseDoesNotWaitForTheServer()
{
    // Retries make the wait as long as it can get; the setting belongs to the shared client and is
    // switched off again below.
    KelmAPI::instance()->setRetry(true);
    m_fixture.server.setNeverAnswer(true);
    // Held by pointer so that the destructor can be run, and timed, before the end of the
    // function.
    auto dialog = std::make_unique<AafImportDialog>();
    Private *d = startImport(*dialog, writeAaf());
    // Closing earlier would not test anything: the request must have reached the server, so that
    // the parse is really waiting for an answer.
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture.server.requests("GET", "/aaf/").size() == 1, 20000);
    QVERIFY(d->importThread && d->importThread->isRunning());
    QElapsedTimer closing;
    closing.start();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    dialog.reset();
    // Taken after the dialog is destroyed, so a destructor that waited for the parse thread would
    // count too. The shared settings are restored before the check, which may leave the function.
    const qint64 took = closing.elapsed();
    m_fixture.server.setNeverAnswer(false);
    KelmAPI::instance()->setRetry(false);
    // The client waits 60 s for an answer before its first retry.
    QVERIFY2(took < 20000, qPrintable(QString::number(took)));
}

// Supplies main() with an application object. The moc output is included after it because a class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_AafImportDialog)
#include "tst_aafimportdialog.moc"
