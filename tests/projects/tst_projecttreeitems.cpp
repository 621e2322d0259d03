// The pictures of the project tree's entries come from the services: an entry is
// drawn at once with a "not yet" field, and again, with its picture, when the
// picture arrives; a repaint asks for nothing more. A clip entry's picture says
// whether its range can be played.

#include "assets/rangestatusfixture.h"
#include "clients/json/kelmapi.h"
#include "projects/projecttreeitems_p.h"
#include "support/eventloopgap.h"
#include "support/heldpictures.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using ProjectTree::EntryItemBase;

class TestProjectTreeItems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void picturesArriveWithoutHoldingTheTree_data();
    void picturesArriveWithoutHoldingTheTree();
    void clipEntriesShowWhetherTheirRangeIsOnline_data();
    void clipEntriesShowWhetherTheirRangeIsOnline();
};

void TestProjectTreeItems::initTestCase()
{
    KelmAPI::setCredentials(QStringLiteral("ann"), QStringLiteral("pw"));
}

void TestProjectTreeItems::picturesArriveWithoutHoldingTheTree_data()
{
    QTest::addColumn<bool>("logEntry");
    QTest::newRow("log entry") << true;
    QTest::newRow("shared resource") << false;
}

void TestProjectTreeItems::picturesArriveWithoutHoldingTheTree()
{
    QFETCH(bool, logEntry);
    TestSupport::HeldPictures files(Qt::magenta);
    QVERIFY(files.start());
    std::unique_ptr<EntryItemBase> item;
    if (logEntry) {
        ProjectTree::EntryRecords records;
        records.logEntry.setThumbnailName(QStringLiteral("held-back.png"));
        item = std::make_unique<ProjectTree::LogEntryItem>(Kelm::ProjectEntryData(), records, nullptr);
    } else {
        auto resource = std::make_unique<ProjectTree::SharedResouceItem>(Kelm::ProjectEntryData(), nullptr);
        Kelm::SharedResourceData record;
        record.setThumbnail(QStringLiteral("held-back.png"));
        resource->setResource(record, false);
        item = std::move(resource);
    }
    QSignalSpy changed(item.get(), &ProjectTree::TreeItem::changed);
    TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    const QImage pending = item->pixmap().toImage();
    const qint64 took = clock.elapsed();
    QVERIFY2(took < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("the tree waited %1 ms").arg(took)));
    QVERIFY(!pending.isNull());
    QTRY_COMPARE(files.asked(), 1);

    files.release();
    QVERIFY(changed.wait(30000));
    const QImage shown = item->pixmap().toImage();
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::magenta));
    QVERIFY(pending.pixelColor(pending.width() / 2, pending.height() / 2) != QColor(Qt::magenta));
    for (int repaint = 0; repaint < 3; ++repaint)
        item->pixmap();
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCOMPARE(files.asked(), 1);
    QVERIFY(gap.longest() < TestSupport::guiStallLimitMs);
}

void TestProjectTreeItems::clipEntriesShowWhetherTheirRangeIsOnline_data()
{
    rangeStatusRows();
}

// A clip kept offline whose online child clip holds the entry's range plays that
// range: the entry's picture shows it online, as the logging table's rows do.
void TestProjectTreeItems::clipEntriesShowWhetherTheirRangeIsOnline()
{
    QFETCH(bool, clipOnline);
    QFETCH(int, child);
    QFETCH(int, status);
    const RangeStatusClip clip(clipOnline, child);
    QVERIFY(clip.registered(child));
    ProjectTree::EntryRecords records;
    records.clipEntry.setClipID(clip.id());
    records.clipEntry.setStart(clipTime(0));
    records.clipEntry.setEnd(clipTime(75));
    const ProjectTree::ClipEntryItem item(Kelm::ProjectEntryData(), records, nullptr);
    QCOMPARE(item.statusFlags(), status);
}

QTEST_MAIN(TestProjectTreeItems)
#include "tst_projecttreeitems.moc"
