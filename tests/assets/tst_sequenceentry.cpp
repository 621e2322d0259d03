#include "assets/sequenceentry.h"
#include "assetsfixture.h"
#include "support/messagelog.h"

#include <QSet>
#include <QtConcurrent>
#include <QtTest>

using Kelm::Clip;
using Kelm::ClipPtr;
using Kelm::SequenceEntry;
using TestSupport::HttpStandIn;
using TestSupport::MessageLog;

class TestSequenceEntry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void entriesAreValidOnlyOnceKeyed();
    void openEndFollowsTheClip();
    void settersMarkAndSendByMode();
    void keysAreUniqueAcrossThreads();

private:
    AssetsFixture m_fixture;
};

void TestSequenceEntry::initTestCase()
{
    QVERIFY(m_fixture.start());
    m_fixture.server.addRoute("PUT", "/sequence_entries/*", { HttpStandIn::json(QVariantMap()) });
}

void TestSequenceEntry::entriesAreValidOnlyOnceKeyed()
{
    ClipPtr clip = Clip::fromData(clipWithVideo(1, "c", QString()));
    MessageLog log;
    SequenceEntry outside(clip, Media::Timecode(9, 0, 0, 0, pal), Media::Timecode(10, 0, 1, 0, pal));
    QVERIFY(log.contains(QtWarningMsg, "invalid start time for sequence entry"));
    QVERIFY(!log.contains(QtWarningMsg, "invalid end time for sequence entry"));
    QVERIFY(!SequenceEntry().isValid());
    QVERIFY(!outside.isValid());
    outside.setKey(SequenceEntry::nextKey());
    QVERIFY(outside.isValid());
    SequenceEntry copy = outside;
    copy.setInTimecode(Media::Timecode(10, 0, 0, 5, pal), 0);
    QVERIFY(copy == outside);
    QVERIFY(!(SequenceEntry(outside.key() + 1) == outside));
    QCOMPARE(outside.name(), QString("c"));
}

void TestSequenceEntry::openEndFollowsTheClip()
{
    ClipPtr clip = Clip::fromData(clipWithVideo(2, "c", QString()));
    SequenceEntry entry(clip, Media::Timecode(10, 0, 1, 0, pal), Media::Timecode());
    QCOMPARE(entry.outTimecode(), clip->endTimecode());
    clip->setTimecodeEnd(Media::Timecode(10, 0, 20, 0, pal));
    QCOMPARE(entry.outTimecode(), Media::Timecode(10, 0, 20, 0, pal));
    // Both ends are in the clip's own timecode.
    QCOMPARE(entry.period(), Media::TimecodePeriod(Media::Timecode(10, 0, 1, 0, pal), Media::Timecode(10, 0, 20, 0, pal)));
}

void TestSequenceEntry::settersMarkAndSendByMode()
{
    Kelm::SequenceEntryData record(3, Media::Timecode(10, 0, 0, 0, pal), Media::Timecode(10, 0, 5, 0, pal), "n",
                                   QString(), QString());
    record.setSequenceEntryID(50);
    record.clearModified();
    SequenceEntry entry(record);
    m_fixture.server.clearRequests();
    QVERIFY(entry.update()); // unchanged: no call
    entry.setOutTimecode(record.end(), 1);
    QVERIFY(!entry.isModified());
    entry.setName("later", 0);
    QVERIFY(entry.isModified());
    QCOMPARE(requestsUnder(m_fixture.server, "PUT", "/sequence_entries/").size(), 0);
    entry.setOutTimecode(Media::Timecode(10, 0, 6, 0, pal), 1);
    const auto puts = requestsUnder(m_fixture.server, "PUT", "/sequence_entries/");
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts.first().target, QByteArray("/sequence_entries/50"));
    QVERIFY(!entry.isModified());
    SequenceEntry unsaved(ClipPtr(), Media::Timecode(), Media::Timecode(), "x", QImage(), QString());
    unsaved.setName("y", 0);
    MessageLog log;
    QVERIFY(!unsaved.update());
    QVERIFY(log.contains(QtWarningMsg, "SequenceEntry::update: can update when it hasn't been added"));
}

void TestSequenceEntry::keysAreUniqueAcrossThreads()
{
    QList<QFuture<QList<int>>> futures;
    for (int round = 0; round < 8; ++round) {
        futures.append(QtConcurrent::run([] {
            QList<int> got;
            for (int i = 0; i < 2000; ++i)
                got.append(SequenceEntry::nextKey());
            return got;
        }));
    }
    QList<QList<int>> keys;
    for (QFuture<QList<int>> &future : futures)
        keys.append(future.result());
    QSet<int> all;
    for (const QList<int> &list : keys)
        all.unite(QSet<int>(list.begin(), list.end()));
    QCOMPARE(all.size(), 8 * 2000);
    QVERIFY(!all.contains(-1));
}

QTEST_GUILESS_MAIN(TestSequenceEntry)
#include "tst_sequenceentry.moc"
