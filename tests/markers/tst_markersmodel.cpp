// The markers table: its cells and edits, new-marker defaults, and two clients
// on one metadata service whose changes reach each other's rows through the
// marker register (the author's own echo changing nothing).

#include "markersfixture.h"

#include "markers/marker.h"
#include "markers/markerlist.h"
#include "markers/markerregister.h"
#include "markers/markersmessagehandler.h"
#include "markers/markersmodel.h"
#include "markers/sequencemarkers.h"
#include "widgets/editingsystemdrag.h"
#include "support/altheld.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <atomic>

using Markers::MarkerListEntry;
using Markers::MarkersModel;

namespace {

// Turns the event loop until the model's requests are answered. A timeout marks the test as failed
// but returns from this helper only, so the caller runs on.
void settle(const MarkersModel &model)
{
    QTRY_VERIFY_WITH_TIMEOUT(!model.sequenceMarkers()->hasPendingRequests(), 10000);
}

//! Two markers of the two-entry sequence, stored.
void addTwoStoredMarkers(MarkersModel &model)
{
    // Loading must finish before markers are added. Frame 10 lies in the first entry (0-49) and
    // frame 60 in the second (50-99). The last settle() lets both markers get the database ids
    // that a drag carries.
    model.setSequence(twoEntrySequence());
    settle(model);
    model.addEntry(MarkerListEntry(seqTime(10), QStringLiteral("a"), QColor(Qt::red)), -1);
    model.addEntry(MarkerListEntry(seqTime(60), QStringLiteral("b"), QColor(Qt::red)), -1);
    model.sequenceMarkers()->writeChanges();
    settle(model);
}

} // namespace

// Each test function talks to a store of its own, but the marker register, the new-marker defaults
// and the drag's page and text functions are shared by the whole process. Tests that set one of
// these put it back before they end.
class TestMarkersModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpMarkerClient(); }

    void init()
    {
        // The store must be started before pointAt(), which reads its port. A new store for each
        // function keeps stored markers and request counts from carrying over.
        m_store.reset(new LogStore);
        QVERIFY(m_store->start());
        pointAt(*m_store);
    }

    // The models are locals of the test functions, so they are gone before the store they send
    // requests to.
    void cleanup() { m_store.reset(); }

    void cellsAndEdits()
    {
        MarkersModel model;
        // Checks the model's signals and indexes during all the steps below, up to the removal,
        // and reports a breach as a test failure.
        QScopedPointer<QAbstractItemModelTester> tester(
            new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest));
        model.setSequence(twoEntrySequence());
        settle(model);
        Markers::MarkerList::setNewMarkerComment(QStringLiteral("new"));
        // An invalid colour as the default falls back to green.
        Markers::MarkerList::setNewMarkerColour(QColor());
        QCOMPARE(Markers::MarkerList::newMarkerColour(), QColor(Qt::green));
        // A null comment and an invalid colour take the defaults, so row 0 shows "new" in green.
        // The next marker has its comment assigned rather than left null, and the default does not
        // replace it.
        const int a = model.addEntry(MarkerListEntry(seqTime(10), QString(), QColor()), -1);
        MarkerListEntry empty(seqTime(20), QString(), QColor(Qt::red));
        empty.comment = QLatin1String("");
        const int b = model.addEntry(empty, -1);
        QVERIFY(a > 0 && b > a);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("001"));
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("00:00:00:10"));
        QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("new"));
        QCOMPARE(model.index(0, 2).data().value<QColor>(), QColor(Qt::green));
        QCOMPARE(model.index(1, 3).data().toString(), QString());
        QVERIFY(!model.index(1, 3).data(Qt::ToolTipRole).isValid());
        // An invalid index is given an alignment too, one that differs from the comment column's.
        QCOMPARE(model.data(QModelIndex(), Qt::TextAlignmentRole).toInt(), 132);
        QCOMPARE(model.index(0, 3).data(Qt::TextAlignmentRole).toInt(), 129);
        QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Time"));

        QVERIFY(model.setData(model.index(0, 3), QStringLiteral("<b>bold</b> & co"), Qt::EditRole));
        // The tooltip is shown as rich text, so the comment's own markup characters must be
        // escaped or they would format the tip instead of being read.
        QCOMPARE(model.index(0, 3).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("<qt>&lt;b&gt;bold&lt;/b&gt; &amp; co</qt>"));
        QVERIFY(!model.setData(model.index(0, 3), QStringLiteral("x"), Qt::DisplayRole));
        // The expected warning has to be announced before the call that causes it, and its text
        // must match exactly, both spaces included.
        QTest::ignoreMessage(QtWarningMsg, "Can't update this field  0");
        QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("x"), Qt::EditRole));
        // Moves the marker from frame 20 to 70, out of the first entry into the second. It stays
        // in row 1, since the other marker is at frame 10.
        QVERIFY(model.setData(model.index(1, 1), QVariant::fromValue(seqTime(70)), Qt::EditRole));
        QCOMPARE(model.entry(model.index(1, 0)).time, seqTime(70));
        QCOMPARE(model.indexForTime(seqTime(70)).row(), 1);
        QCOMPARE(model.indexForId(b, 0).row(), 1);
        // The edits are written and answered first, because the lookup by database id and the drag
        // below need a stored marker.
        model.sequenceMarkers()->writeChanges();
        settle(model);
        QCOMPARE(model.indexForDatabaseId(model.entry(model.index(1, 0)).databaseId, 0).row(), 1);

        // One row of a stored marker on a known clip drags as clip and marker ids.
        QScopedPointer<QMimeData> mime(model.mimeData({ model.index(1, 0) }));
        QVERIFY(mime);
        // The reading order is the format: clip id, then marker id, each a qint32. Clip 7 is the
        // one twoEntrySequence() puts in both entries.
        QDataStream stream(mime->data(QStringLiteral("application/preview/marker.id")));
        qint32 clipId = 0;
        qint32 markerId = 0;
        stream >> clipId >> markerId;
        QCOMPARE(clipId, 7);
        QCOMPARE(markerId, model.entry(model.index(1, 0)).databaseId);
        QVERIFY(!model.mimeData({ model.index(0, 0), model.index(1, 0) }));
        QMimeData logs;
        // Log entries are refused by the markers table even though the same drop also offers a
        // file.
        logs.setData(QStringLiteral("application/log.entry.list"), "x");
        logs.setUrls({ QUrl::fromLocalFile(QStringLiteral("/tmp/a.csv")) });
        QVERIFY(!model.dropMimeData(&logs, Qt::CopyAction, 0, 0, QModelIndex()));

        // The "No." column renumbers the rows below a removed one, which the
        // tester takes for changed data.
        tester.reset();
        QVERIFY(model.removeEntry(a));
        QCOMPARE(model.rowCount(), 1);
        // The id is gone after the first removal, so the second one warns and returns false.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("can't remove entry - no entry with id"));
        QVERIFY(!model.removeEntry(a));
        settle(model);
        QCOMPARE(m_store->markers().size(), 1);
        QCOMPARE(m_store->markers().first().value("comment").toString(), QString());
        // The default comment outlives this model, so it is cleared for the tests that follow.
        Markers::MarkerList::setNewMarkerComment(QString());
    }

    void altDragCarriesTheRowsAsAPage()
    {
        MarkersModel model;
        addTwoStoredMarkers(model);
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("rows.html"));
        QList<QModelIndexList> asked;
        // The rows are read at the drag's start; the page is written off the
        // window's thread, so that the drag starts at once.
        std::atomic<QThread *> pageWriter{ nullptr };
        // Works in two steps: this function is called while the drag data is made and notes the
        // rows, and the one it returns gives the page's path later. It refers to locals of this
        // test, so the empty function registered further down must replace it before they go.
        EditingSystemDrag::setHtmlPage([&](const QAbstractItemModel *from, const QModelIndexList &indexes) {
            if (from == &model)
                asked.append(indexes);
            return [page, &pageWriter] {
                pageWriter = QThread::currentThread();
                return page;
            };
        });
        // Three indexes but two rows, in descending order. The page function must get the list
        // just as it is, neither sorted nor reduced to one index a row.
        const QModelIndexList both{ model.index(1, 0), model.index(0, 1), model.index(0, 3) };
        const QModelIndexList stored{ model.index(1, 0) };

        // Without Alt no page is asked for: two rows give no drag, one stored row its ids.
        QVERIFY(!model.mimeData(both));
        QScopedPointer<QMimeData> plain(model.mimeData(stored));
        QVERIFY(plain && plain->hasFormat(QStringLiteral("application/preview/marker.id")));
        QVERIFY(!plain->hasUrls());
        QVERIFY(asked.isEmpty());

        {
            // Alt counts as held for the life of this object, hence the block; the check after it
            // confirms that the key is released.
            TestSupport::AltHeld alt;
            // A page whose file was not made adds nothing to the drop; the rows
            // were read at the drag's start.
            QScopedPointer<QMimeData> none(model.mimeData(both));
            QVERIFY(asked == QList<QModelIndexList>{ both });
            QVERIFY(none);
            QVERIFY(none->urls().isEmpty());
            // An empty file is enough: the drop offers the page as soon as a file exists at its
            // path.
            QFile file(page);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QScopedPointer<QMimeData> rows(model.mimeData(both));
            QVERIFY(rows);
            QCOMPARE(rows->urls(), QList<QUrl>{ QUrl::fromLocalFile(page) });
            // Read after urls() has returned the page, so the writer has run by now and its thread
            // is known.
            QVERIFY(pageWriter.load() && pageWriter.load() != QThread::currentThread());
            QVERIFY(!rows->hasFormat(QStringLiteral("application/preview/marker.id")));
            // A single stored row keeps its marker ids under Alt and gains the page beside them.
            QScopedPointer<QMimeData> one(model.mimeData(stored));
            QVERIFY(one->hasFormat(QStringLiteral("application/preview/marker.id")));
            QCOMPARE(one->urls(), QList<QUrl>{ QUrl::fromLocalFile(page) });
            // Until the export registers itself, no page.
            EditingSystemDrag::setHtmlPage({});
            QVERIFY(!model.mimeData(both));
        }
        QCOMPARE(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
    }

    void altDragCarriesTheRowsAsText()
    {
        MarkersModel model;
        addTwoStoredMarkers(model);
        QList<QModelIndexList> asked;
        // Unlike the page function, this one returns its result directly, so the text is made on
        // the call itself.
        EditingSystemDrag::setPlainText([&](const QAbstractItemModel *from, const QModelIndexList &indexes) {
            if (from == &model)
                asked.append(indexes);
            return QStringLiteral("rows as text");
        });
        const QModelIndexList both{ model.index(1, 0), model.index(0, 1), model.index(0, 3) };
        const QModelIndexList stored{ model.index(1, 0) };

        QScopedPointer<QMimeData> plain(model.mimeData(stored));
        QVERIFY(plain && !plain->formats().contains(QStringLiteral("text/plain")));
        QVERIFY(asked.isEmpty());
        {
            TestSupport::AltHeld alt;
            // Two rows without a page still go to a text target.
            QScopedPointer<QMimeData> rows(model.mimeData(both));
            QVERIFY(rows);
            QCOMPARE(rows->text(), QStringLiteral("rows as text"));
            // The text was asked for once, although it has been read from the drag data since.
            QVERIFY(asked == QList<QModelIndexList>{ both });
            QScopedPointer<QMimeData> one(model.mimeData(stored));
            QVERIFY(one->hasFormat(QStringLiteral("application/preview/marker.id")));
            QCOMPARE(one->text(), QStringLiteral("rows as text"));
            EditingSystemDrag::setPlainText({});
            QVERIFY(!model.mimeData(both));
        }
        QCOMPARE(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
    }

    void twoClientsFollowEachOther()
    {
        // Both clients hear every announcement of the service, as every client
        // hears the servers' system messages, through the message handler.
        MarkersMessageHandler handler;
        // One handler serves both models, as it signals the register they both listen to. Call it
        // after settle() on the author's side, since the service has nothing to announce until the
        // change has reached it.
        auto deliver = [this, &handler] {
            for (const auto &message : m_store->takeAnnouncements())
                QVERIFY(handler.handleMessage(message.first, message.second));
        };
        MarkersModel a;
        MarkersModel b;
        QAbstractItemModelTester testerA(&a, QAbstractItemModelTester::FailureReportingMode::QtTest);
        a.setSequence(twoEntrySequence());
        b.setSequence(twoEntrySequence());
        settle(a);
        settle(b);

        const int id = b.addEntry(MarkerListEntry(seqTime(30), QStringLiteral("from b"), QColor(Qt::red)), -1);
        settle(b);
        // The id from addEntry() is the model's own; the database id exists once the service has
        // answered.
        const int dbId = b.entry(b.indexForId(id, 0)).databaseId;
        QVERIFY(dbId > 0);
        deliver();
        // The announcement carries only ids, so A has to fetch the marker before its row can
        // appear.
        settle(a);
        settle(b);
        QCOMPARE(a.rowCount(), 1);
        QCOMPARE(b.rowCount(), 1); // the author's echo adds nothing
        QCOMPARE(a.index(0, 3).data().toString(), QStringLiteral("from b"));
        // Frame 30 is one second of 25 frames plus 5.
        QCOMPARE(a.index(0, 1).data().toString(), QStringLiteral("00:00:01:05"));

        QVERIFY(b.setData(b.indexForId(id, 3), QStringLiteral("changed by b"), Qt::EditRole));
        b.sequenceMarkers()->writeChanges();
        settle(b);
        deliver();
        settle(a);
        settle(b);
        QCOMPARE(a.index(0, 3).data().toString(), QStringLiteral("changed by b"));
        QCOMPARE(b.index(0, 3).data().toString(), QStringLiteral("changed by b"));

        QVERIFY(b.removeEntry(id));
        settle(b);
        deliver();
        // No settle() is needed before this check: a deletion requires no fetch, and the row goes
        // while the message is handled.
        QCOMPARE(a.rowCount(), 0);
        QVERIFY(m_store->markers().isEmpty());
        // A single POST in the whole exchange shows that A took over the marker without storing it
        // again.
        QCOMPARE(m_store->requestCount("POST", "/sequence_markers"), 1);

        // Changes of this client and of other sequences are not acted on.
        Markers::MarkerRegister *reg = Markers::MarkerRegister::instance();
        // The first call names sequence 41 instead of 40; the second names the right sequence but
        // is flagged as this client's own change.
        reg->notifySequenceMarkerAdded(sequenceId + 1, dbId, false);
        reg->notifySequenceMarkerAdded(sequenceId, dbId, true);
        settle(a);
        QCOMPARE(a.rowCount(), 0);
    }

private:
    QScopedPointer<LogStore> m_store;
};

// The class is declared in this source file, so its generated meta-object code has to be included
// here, after the declaration.
QTEST_MAIN(TestMarkersModel)
#include "tst_markersmodel.moc"
