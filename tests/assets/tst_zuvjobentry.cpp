// Restore-job entries over live clips: their points fall back to the loaded
// clip's bounds, their names to the clip's, and their identity is their id.

#include "assets/clip.h"
#include "assets/zuvjobentry.h"
#include "assetsfixture.h"
#include "support/messagelog.h"

#include <QtTest>

using Kelm::Clip;
using Kelm::ClipPtr;

class TestZuvJobEntry : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase() and shared by the tests; if start() fails there, Qt Test
    // skips them.
    AssetsFixture m_fixture;

private slots:
    void initTestCase() { QVERIFY(m_fixture.start()); }

    void defaults()
    {
        // With no clip to fall back on, the points are null and the name is empty, while -1 stands
        // for both no progress and no id.
        const Zuv::ZuvJobEntry entry;
        QVERIFY(!entry.isValid());
        QVERIFY(entry.startTime().isNull());
        QVERIFY(entry.endTime().isNull());
        QVERIFY(entry.name().isEmpty());
        QCOMPARE(entry.progress(), -1);
        QCOMPARE(entry.backupId(), -1);
    }

    void pointsAndNames()
    {
        ClipPtr clip = Clip::fromData(clipWithVideo(501, QStringLiteral("Interview"), QStringLiteral("/tmp/a.mxf")));
        QVERIFY(clip->isValid());
        // Null points mean the entry has none of its own, so the clip's bounds come back;
        // 10:00:09:24 is the last frame of its second at 25 frames a second.
        Zuv::ZuvJobEntry whole(clip, Media::Timecode(), Media::Timecode());
        QVERIFY(!whole.isValid()); // no id yet
        whole.setId(4);
        QVERIFY(whole.isValid());
        QCOMPARE(whole.startTime(), Media::Timecode(10, 0, 0, 0, pal));
        QCOMPARE(whole.endTime(), Media::Timecode(10, 0, 9, 24, pal));
        QCOMPARE(whole.name(), QStringLiteral("Interview"));
        whole.setName(QStringLiteral("Take 2"));
        QCOMPARE(whole.name(), QStringLiteral("Take 2"));

        TestSupport::MessageLog log;
        // The start lies an hour before the clip's 10:00:00:00 and the end inside the clip, so
        // just the first warning is due. The log has to exist before the constructor runs.
        Zuv::ZuvJobEntry outside(clip, Media::Timecode(9, 0, 0, 0, pal), Media::Timecode(10, 0, 1, 0, pal));
        QVERIFY(log.contains(QtWarningMsg, QStringList{QStringLiteral("invalid start time for an zuv entry")}));
        QVERIFY(!log.contains(QtWarningMsg, QStringList{QStringLiteral("invalid end time for an zuv entry")}));
        // The start is warned about but kept: the period still runs from 09:00:00:00, not from the
        // clip's start.
        QCOMPARE(outside.period().duration(), Media::TimecodePeriod(Media::Timecode(9, 0, 0, 0, pal),
                                                                    Media::Timecode(10, 0, 1, 0, pal))
                                                  .duration());
    }

    void identityIsTheId()
    {
        ClipPtr a = Clip::fromData(clipRecord(502));
        ClipPtr b = Clip::fromData(clipRecord(503));
        // Two different clips, so equality can come from the id alone.
        Zuv::ZuvJobEntry first(a, {}, {});
        Zuv::ZuvJobEntry second(b, {}, {});
        first.setId(9);
        second.setId(9);
        QVERIFY(first == second);
        second.setId(10);
        QVERIFY(first != second);
        QVERIFY(Zuv::ZuvJobEntry(9) == first);
    }
};

QTEST_GUILESS_MAIN(TestZuvJobEntry)
#include "tst_zuvjobentry.moc"
