/*
 * Checks a log entry on its own, with no panel or server behind it. An entry holds one record per
 * capture id, and the tests read and write through the capture number to see which record answers.
 * Ids and sort indexes come from a counter that entries share, so the expected numbers are taken
 * relative to entries made just before. Modified marks are cleared ahead of the step under test,
 * so what shows afterwards comes from that step.
 */
#include "logging/loglistentry.h"
#include "support/messagelog.h"

#include <QtTest>

using Logging::LogListEntry;

class TestLogListEntry : public QObject
{
    Q_OBJECT

private slots:
    void idsAndSortIndexes();
    void recordsByCapture();
    void thumbnailFetchedOnceAndUnmarked();
};

void TestLogListEntry::idsAndSortIndexes()
{
    const LogListEntry empty;
    QCOMPARE(empty.id(), -1);
    QCOMPARE(empty.sortIndex(), -1);
    QCOMPARE(empty.recordCount(), 1);
    const LogListEntry a{ Kelm::LogEntryData() };
    const LogListEntry b{ Kelm::LogEntryData() };
    QCOMPARE(b.id(), a.id() + 1);
    QCOMPARE(a.sortIndex(), a.id() * 100);
    QCOMPARE(b.sortIndex(), b.id() * 100);
    // An entry given its own id still uses up a number for its sort index. If b has id 2, this one
    // keeps id 5000 but sorts at 300, and the next entry gets id 4.
    const LogListEntry kept({ 1, 2 }, QImage(), QString(), {}, {}, QString(), 3, 5000);
    QCOMPARE(kept.id(), 5000);
    QCOMPARE(kept.sortIndex(), (b.id() + 1) * 100);
    const LogListEntry next{ Kelm::LogEntryData() };
    QCOMPARE(next.id(), b.id() + 2);
}

void TestLogListEntry::recordsByCapture()
{
    LogListEntry entry({ 3, 4, 5 }, QImage(), QStringLiteral("n"), {}, {}, QStringLiteral("c"), 2);
    QCOMPARE(entry.captureIds(), (QList<int>{ 3, 4, 5 }));
    QVERIFY(entry.hasCaptureIds());
    entry.clearModified();
    entry.setComment(QStringLiteral("four"), 4);
    QCOMPARE(entry.comment(4), QStringLiteral("four"));
    QCOMPARE(entry.comment(3), QStringLiteral("c"));
    // An unknown capture reads the first record and writes nothing.
    QCOMPARE(entry.comment(99), QStringLiteral("c"));
    entry.setComment(QStringLiteral("lost"), 99);
    entry.record(99).setComment(QStringLiteral("lost too"));
    for (int capture : { 3, 4, 5 })
        QVERIFY(entry.comment(capture) != QLatin1String("lost") && entry.comment(capture) != QLatin1String("lost too"));
    entry.setColor(QColor(Qt::green));
    for (int capture : { 3, 4, 5 })
        QCOMPARE(entry.color(capture), QColor(Qt::green));
    entry.clearModified();
    // Setting the value already held must not mark the entry as modified.
    entry.setName(QStringLiteral("n"));
    QVERIFY(!entry.isModified());
    // Ratings stop at 5, so 9 is stored as 5 for each capture.
    entry.setRating(9);
    QCOMPARE(entry.rating(5), 5);
    QVERIFY(!entry.isStored());
    entry.records()[0].setLogEntryID(10);
    entry.records()[1].setLogEntryID(11);
    // Two of three records with an id are not enough: the entry counts as stored once the last one
    // has its id too.
    QVERIFY(!entry.isStored());
    entry.records()[2].setLogEntryID(12);
    QVERIFY(entry.isStored());
    QCOMPARE(entry.logEntryId(4), 11);
}

void TestLogListEntry::thumbnailFetchedOnceAndUnmarked()
{
    // A loaded picture is used as it is; one that cannot be had leaves no mark,
    // so a fetched or missing thumbnail is never written back.
    LogListEntry entry{ Kelm::LogEntryData() };
    QImage loaded(8, 8, QImage::Format_ARGB32);
    loaded.fill(Qt::yellow);
    entry.setThumbnailImage(loaded);
    entry.clearModified();
    // The name is set after the picture, and must neither replace the loaded picture nor mark the
    // entry.
    entry.setThumbnailName(QStringLiteral("kept.png"));
    QCOMPARE(entry.thumbnail().pixelColor(0, 0), QColor(Qt::yellow));
    QVERIFY(!entry.isModified());

    LogListEntry unreachable{ Kelm::LogEntryData() };
    unreachable.setThumbnailName(QStringLiteral("elsewhere.png"));
    TestSupport::MessageLog log;
    QVERIFY(unreachable.thumbnail().isNull());
    QVERIFY(!unreachable.isModified());
    // Warnings stand in for requests here: the first call logs at least one, and the count has to
    // stay there during the repaints.
    const int asked = log.warnings().size();
    QVERIFY(asked >= 1);
    // Repaints right after do not ask again.
    for (int paint = 0; paint < 5; ++paint)
        QVERIFY(unreachable.thumbnail().isNull());
    QCOMPARE(log.warnings().size(), asked);
}

QTEST_MAIN(TestLogListEntry)
#include "tst_loglistentry.moc"
