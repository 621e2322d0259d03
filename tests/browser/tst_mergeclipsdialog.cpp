/*
 * Drives MergeClipsDialog through its table, editors and buttons, and checks the rows, the message
 * and the merge that follows. The database functions are set for the dialog class as a whole and
 * outlast a single dialog: initTestCase() sets the usual ones, and a test that sets its own calls
 * it again through a scope guard. The functions run off the window's thread, so their results are
 * awaited with QTRY macros, and state they share with the tests is atomic or under a mutex.
 * Entries are set before init() fills the table.
 */
#include "assets/assetsfixture.h"
#include "browser/assetentry.h"
#include "browser/mergeclipsdialog.h"
#include "preview/timecodeedit.h"
#include "support/messagelog.h"

#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QScopeGuard>
#include <QSemaphore>

#include <atomic>

using TestSupport::MessageLog;

namespace {

// Reads at the PAL rate of 25 frames a second, so the frame part runs from 00 to 24 and
// 10:00:59:24 is the last frame before 10:01:00:00.
Media::Timecode tc(const QString &text)
{
    return Media::Timecode::fromColonString(text, pal);
}

// Name and tape follow from the id: id 2 gives "piece 2" on "tape 2". The end is the last frame
// that belongs to the piece, so a piece that follows directly starts one frame later. The capture
// number picks the counts that the functions of initTestCase() give.
AssetEntry piece(int id, const QString &start, const QString &end, int capture)
{
    Kelm::ClipData record = clipRecord(id, QStringLiteral("piece %1").arg(id));
    record.capture().setCaptureID(capture);
    record.capture().setTape(QStringLiteral("tape %1").arg(id));
    Kelm::VideoEssenceData video;
    video.setFrameRate(pal);
    video.setTimecodeStart(tc(start));
    video.setTimecodeEnd(tc(end));
    record.setVideo({ video });
    record.clearModified();
    return AssetEntry(Kelm::ClipPtr(new Kelm::Clip(record, false)));
}

QStringList column(const QTableView *table, int c)
{
    QStringList texts;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        texts << table->model()->index(row, c).data().toString();
    return texts;
}

} // namespace

class TestMergeClipsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void clipList_data();
    void clipList();
    void startTimecodeAfterSort();
    void createCapture();
    void databaseWaitsOffTheWindowThread();
    void failedCountsAreNotShownAsNone_data();
    void failedCountsAreNotShownAsNone();
    void clipPicturesAreFetched();

private:
    QMutex m_mergesLock;
    // One element for each call of the merge function, failed ones included. It is appended to on
    // a worker thread, hence the mutex.
    QList<QList<Kelm::ClipData>> m_merges;
    // Read by the merge function on its own thread. When true, the capture returned has no ID set,
    // which the dialog takes as a failed merge.
    std::atomic<bool> m_mergeFails{false};
};

// Also run by the scope guards of other tests, so it must stay fit to be called more than once.
void TestMergeClipsDialog::initTestCase()
{
    // In order: the log entries of a capture, its markers, and the merge. Capture 7 has 2 log
    // entries and 1 marker, other captures have 1 and 0.
    MergeClipsDialog::setDatabase({
        [](int capture) { return capture == 7 ? 2 : 1; },
        [](int capture) { return capture == 7 ? 1 : 0; },
        [this](QList<Kelm::ClipData> clips) {
            QMutexLocker lock(&m_mergesLock);
            m_merges << clips;
            Kelm::CaptureData created;
            if (!m_mergeFails)
                created.setCaptureID(99);
            return created;
        },
    });
}

void TestMergeClipsDialog::cleanupTestCase()
{
    // The merge function holds a pointer to this test object, so the functions are taken back
    // before the object goes away.
    MergeClipsDialog::setDatabase({});
}

void TestMergeClipsDialog::clipList_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("starts");
    QTest::addColumn<QStringList>("ends");
    QTest::addColumn<QString>("message");
    // The second piece starts on the frame after the first one's end, so no gap row comes between.
    // Counts are added over captures 7 and 8: 2 + 1 log entries and 1 + 0 markers.
    QTest::newRow("following") << QStringList{ "a", "b" } << QStringList{ "piece 1", "piece 2" }
                               << QStringList{ "10:00:00:00", "10:01:00:00" }
                               << QStringList{ "10:00:59:24", "10:01:30:00" }
                               << "Merging 3 Log Entries and 1 Markers into new Capture.";
    // The gap row runs from the frame after the first piece, 10:01:00:00, to the frame before the
    // next one's start, 10:01:05:00, which is 10:01:04:24.
    QTest::newRow("gap") << QStringList{ "a", "late" } << QStringList{ "piece 1", "Gap", "piece 3" }
                         << QStringList{ "10:00:00:00", "10:01:00:00", "10:01:05:00" }
                         << QStringList{ "10:00:59:24", "10:01:04:24", "10:02:00:00" }
                         << "Timecode gap between clips.Can't create Capture.";
    // An overlap is shown as a gap too, computed the same way, so its end lies before its start:
    // from 10:01:00:00 to one frame before 10:00:50:00.
    QTest::newRow("overlap") << QStringList{ "a", "overlap" } << QStringList{ "piece 1", "Gap", "piece 4" }
                             << QStringList{ "10:00:00:00", "10:01:00:00", "10:00:50:00" }
                             << QStringList{ "10:00:59:24", "10:00:49:24", "10:03:00:00" }
                             << "Timecode gap between clips.Can't create Capture.";
    // A clip given twice makes one row, and its capture is counted once: 2 log entries, not 4.
    QTest::newRow("same clip twice") << QStringList{ "a", "a" } << QStringList{ "piece 1" }
                                     << QStringList{ "10:00:00:00" } << QStringList{ "10:00:59:24" }
                                     << "Merging 2 Log Entries and 1 Markers into new Capture.";
    // The list given to the dialog is not empty here: it has one entry, which holds no clip and so
    // makes no row.
    QTest::newRow("no clips") << QStringList{ "none" } << QStringList() << QStringList() << QStringList()
                              << "No clips to create capture from.Can't create Capture.";
}

// The table can be read directly after init(). The message is waited for, since the counts in it
// come from another thread.
void TestMergeClipsDialog::clipList()
{
    QFETCH(QStringList, pieces);
    const QMap<QString, AssetEntry> known{
        { "a", piece(1, "10:00:00:00", "10:00:59:24", 7) },
        { "b", piece(2, "10:01:00:00", "10:01:30:00", 8) },
        { "late", piece(3, "10:01:05:00", "10:02:00:00", 8) },
        { "overlap", piece(4, "10:00:50:00", "10:03:00:00", 8) },
        { "none", AssetEntry() },
    };
    QList<AssetEntry> entries;
    for (const QString &key : pieces)
        entries << known.value(key);
    QFETCH(QStringList, names);
    QFETCH(QStringList, starts);
    QFETCH(QStringList, ends);
    QFETCH(QString, message);
    MessageLog log;
    MergeClipsDialog dialog;
    dialog.setEntries(entries);
    dialog.init();
    QCOMPARE(column(dialog.table(), 0), names);
    QCOMPARE(column(dialog.table(), 1), starts);
    QCOMPARE(column(dialog.table(), 2), ends);
    QTRY_COMPARE(dialog.message()->text(), message);
    const bool error = !message.startsWith(QLatin1String("Merging"));
    QCOMPARE(dialog.message()->property("error").toBool(), error);
    QCOMPARE(dialog.createButton()->isEnabled(), !error);
    // The tape edit starts with the tape of the first entry's clip; the row without clips has no
    // tape to compare with.
    if (!names.isEmpty())
        QCOMPARE(dialog.tapeEdit()->text(), entries.first().clip()->captureData().tape());
}

// Until the user sets a start timecode, the order runs from the first clip's start, so 00:10 comes
// before 23:30. Counted from 23:00, piece 2 lies 30 minutes in and piece 1, across midnight, 70
// minutes in, so they change places.
void TestMergeClipsDialog::startTimecodeAfterSort()
{
    MessageLog log;
    MergeClipsDialog dialog;
    dialog.setEntries({ piece(1, "00:10:00:00", "00:20:00:00", 7), piece(2, "23:30:00:00", "23:40:00:00", 8) });
    dialog.init();
    QCOMPARE(column(dialog.table(), 0).first(), QStringLiteral("piece 1"));
    dialog.startTimeEdit()->setTimecode(tc("23:00:00:00"));
    QCOMPARE(column(dialog.table(), 0).first(), QStringLiteral("piece 1")); // not before "Sort"
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButton_update"), Qt::LeftButton);
    // The day runs from 23:00 past midnight.
    QCOMPARE(column(dialog.table(), 0), (QStringList{ "piece 2", "Gap", "piece 1" }));
}

void TestMergeClipsDialog::createCapture()
{
    MessageLog log;
    m_merges.clear();
    MergeClipsDialog dialog;
    dialog.setEntries({ piece(2, "10:01:00:00", "10:01:30:00", 8), piece(1, "10:00:00:00", "10:00:59:24", 7) });
    dialog.init();
    // Ordered from the first clip's start, the earlier piece counts as after midnight.
    QCOMPARE(column(dialog.table(), 0), (QStringList{ "piece 2", "Gap", "piece 1" }));
    dialog.startTimeEdit()->setTimecode(tc("10:00:00:00"));
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButton_update"), Qt::LeftButton);
    QCOMPARE(column(dialog.table(), 0), (QStringList{ "piece 1", "piece 2" }));
    // Blanks around the typed texts must be gone in the merged data: "T1 " is expected as "T1".
    dialog.sourceEdit()->setText(QStringLiteral("  camera B "));
    dialog.projectEdit()->setText(QStringLiteral("Feature"));
    dialog.tapeEdit()->setText(QStringLiteral("T1 "));
    m_mergeFails = true;
    // This starts the merge and returns before its answer is there; the QTRY macro below runs the
    // event loop that delivers it.
    dialog.accept();
    QTRY_COMPARE(dialog.message()->text(), QStringLiteral("Failed to create new capture"));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.message()->property("error").toBool());
    QVERIFY(dialog.createButton()->isEnabled()); // the user may try again
    m_mergeFails = false;
    dialog.accept();
    QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
    // Taken after the wait for acceptance: the merge function locks the same mutex, and holding it
    // while waiting would keep the merge from finishing.
    QMutexLocker lock(&m_mergesLock);
    QCOMPARE(m_merges.size(), 2);
    const QList<Kelm::ClipData> merged = m_merges.last();
    // In the order shown; the texts go to the first clip's capture.
    QCOMPARE(merged.size(), 2);
    QCOMPARE(merged.at(0).clipID(), 1);
    QCOMPARE(merged.at(1).clipID(), 2);
    QCOMPARE(merged.at(0).capture().source(), QStringLiteral("camera B"));
    QCOMPARE(merged.at(0).capture().project(), QStringLiteral("Feature"));
    QCOMPARE(merged.at(0).capture().tape(), QStringLiteral("T1"));
    QCOMPARE(merged.at(1).capture().tape(), QStringLiteral("tape 2"));
}

// The counts and the merge wait on the database: a slow or stopped server must
// not hold up the window, and the answers still reach the dialog.
void TestMergeClipsDialog::databaseWaitsOffTheWindowThread()
{
    MessageLog log;
    QThread *const window = QThread::currentThread();
    std::atomic<int> onWindowThread{0};
    // Starts empty, so the log entry count and the merge block until the test calls release().
    // That gives the test time to look at the dialog in between.
    QSemaphore answer;
    MergeClipsDialog::setDatabase({
        [&](int) {
            onWindowThread += QThread::currentThread() == window;
            answer.tryAcquire(1, 10000);
            return 4;
        },
        [&](int) {
            onWindowThread += QThread::currentThread() == window;
            return 2;
        },
        [&](QList<Kelm::ClipData>) {
            onWindowThread += QThread::currentThread() == window;
            answer.tryAcquire(1, 10000);
            Kelm::CaptureData created;
            created.setCaptureID(99);
            return created;
        },
    });
    // Declared after the variables the functions refer to, so it runs before those are destroyed
    // and leaves no function with dangling references. The dialog, in its own block, is gone by
    // then too.
    const auto restore = qScopeGuard([this] { initTestCase(); });
    {
        MergeClipsDialog dialog;
        dialog.setEntries({ piece(1, "10:00:00:00", "10:00:59:24", 7) });
        dialog.init();
        QCOMPARE(column(dialog.table(), 0), QStringList{ "piece 1" });
        answer.release();
        QTRY_COMPARE(dialog.message()->text(), QStringLiteral("Merging 4 Log Entries and 2 Markers into new Capture."));
        QTest::mouseClick(dialog.createButton(), Qt::LeftButton);
        // While the server works, the dialog waits and cannot start a second
        // merge, nor be closed before the new capture is there to show.
        int rejected = 0;
        // The signal is counted because result() is Rejected from the start and could not tell a
        // refused close from one that went through.
        connect(&dialog, &QDialog::rejected, [&rejected] { ++rejected; });
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.createButton()->isEnabled());
        QPushButton *close = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel);
        QVERIFY(!close->isEnabled());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(rejected, 0);
        answer.release();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(close->isEnabled());
    }
    QCOMPARE(int(onWindowThread), 0);
}

// A count of -1 means that it could not be had. One such count is enough to replace the whole
// message, even when the other is known.
void TestMergeClipsDialog::failedCountsAreNotShownAsNone_data()
{
    QTest::addColumn<int>("logEntries");
    QTest::addColumn<int>("markers");
    QTest::newRow("log entries") << -1 << 1;
    QTest::newRow("markers") << 2 << -1;
    QTest::newRow("both") << -1 << -1;
}

// A count the database could not give is not a count of nothing: the logger
// must not read "Merging 0 Log Entries" when the entries are there.
void TestMergeClipsDialog::failedCountsAreNotShownAsNone()
{
    QFETCH(int, logEntries);
    QFETCH(int, markers);
    MessageLog log;
    MergeClipsDialog::setDatabase({
        [=](int) { return logEntries; },
        [=](int) { return markers; },
        [](QList<Kelm::ClipData>) { return Kelm::CaptureData(); },
    });
    const auto restore = qScopeGuard([this] { initTestCase(); });
    MergeClipsDialog dialog;
    dialog.setEntries({ piece(1, "10:00:00:00", "10:00:59:24", 7), piece(2, "10:01:00:00", "10:01:30:00", 8) });
    dialog.init();
    QTRY_COMPARE(dialog.message()->text(),
                 QStringLiteral("The log entries and markers to merge could not be counted."));
    QVERIFY(dialog.message()->property("error").toBool());
    // The merge moves whatever the captures hold; it does not need the counts.
    QVERIFY(dialog.createButton()->isEnabled());
}

// Each clip's row shows its picture, also for a clip the view had not
// fetched one for yet; the fetch waits on the service, so off the window's thread.
void TestMergeClipsDialog::clipPicturesAreFetched()
{
    MessageLog log;
    QThread *const window = QThread::currentThread();
    std::atomic<int> fetches{0};
    std::atomic<int> onWindowThread{0};
    MergeClipsDialog::Database db{
        [](int) { return 1; },
        [](int) { return 0; },
        [](QList<Kelm::ClipData>) { return Kelm::CaptureData(); },
        [&](const AssetEntry::ThumbnailRequest &) {
            ++fetches;
            onWindowThread += QThread::currentThread() == window;
            QImage image(64, 36, QImage::Format_RGB32);
            image.fill(Qt::red);
            return image;
        },
    };
    MergeClipsDialog::setDatabase(db);
    const auto restore = qScopeGuard([this] { initTestCase(); });
    AssetEntry fetched = piece(2, "10:01:00:00", "10:01:30:00", 7);
    QImage blue(64, 36, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    fetched.setFetchedThumbnail(blue);
    {
        MergeClipsDialog dialog;
        dialog.setEntries({ fetched, piece(1, "10:00:00:00", "10:00:59:24", 7) });
        dialog.init();
        const QAbstractItemModel *model = dialog.table()->model();
        const auto picture = [model](int row) { return model->index(row, 0).data(Qt::DecorationRole).value<QPixmap>(); };
        QCOMPARE(column(dialog.table(), 0), (QStringList{ "piece 2", "Gap", "piece 1" }));
        QVERIFY(!picture(0).isNull());
        // Row 1 is the gap, so the clip that came without a picture is in row 2. Its picture is
        // fetched on a worker and waited for, while row 0 has one at once.
        QTRY_VERIFY(!picture(2).isNull());
        // Only the clip without a picture was fetched; a sort keeps what came.
        QCOMPARE(int(fetches), 1);
        dialog.startTimeEdit()->setTimecode(tc("10:00:00:00"));
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButton_update"), Qt::LeftButton);
        QCOMPARE(column(dialog.table(), 0), (QStringList{ "piece 1", "piece 2" }));
        QVERIFY(!picture(0).isNull());
        QCOMPARE(int(fetches), 1);
    }
    QCOMPARE(int(onWindowThread), 0);
}

QTEST_MAIN(TestMergeClipsDialog)
#include "tst_mergeclipsdialog.moc"
