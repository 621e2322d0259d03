/*
 * Checks the steps that prepare a sequence or clip for a drag: the global drag flags, what an
 * entry stands for, and which sequences are refused. prepareSequenceForDrag() is the centre, as it
 * yields the sequence with trimmed entries, or a null sequence when the media cannot go together.
 * Refusals are also traced through the message log, which each such test opens before the calls it
 * watches. Clips are built from plain data by a small helper.
 */
#include "nle/dragflags.h"
#include "nle/dragsequence.h"
#include "nle/nledragentry.h"

#include "assets/assetsfixture.h"
#include "assets/sequencefixture.h"
#include "support/messagelog.h"

#include <QtTest>

using Kelm::Clip;
using Kelm::ClipPtr;
using Kelm::SequencePtr;
using Media::FrameRate;
using Media::Timecode;
using TestSupport::MessageLog;

class tst_DragSequence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void flagsAndEntries();
    void sequenceChecks();
    void entriesTrimmedToTheirClips();
    void wrapperMix_data();
    void wrapperMix();
    void clipOrderAndCodecs();

private:
    // Turns fixture data into a live clip; without a rate it gets the fixture's pal rate.
    ClipPtr clip(int id, const QString &name, const Util::FileType &type, const FrameRate &rate = pal)
    {
        return Clip::fromData(clipOf(id, name, type, rate));
    }

    AssetsFixture m_fixture;
};

void tst_DragSequence::initTestCase()
{
    QVERIFY(m_fixture.start());
}

// The flags are global to the process, so their initial values can be checked only before anything
// sets them, and they are put back afterwards for the tests that follow.
void tst_DragSequence::flagsAndEntries()
{
    // What holds before the start-up has read the settings.
    QCOMPARE(NLE::isDragGroupEnabled(), false);
    QCOMPARE(NLE::fcpDragAnamorphic(), true);
    NLE::setDragGroupEnabled(true);
    NLE::setFcpDragAnamorphic(false);
    QCOMPARE(NLE::isDragGroupEnabled(), true);
    QCOMPARE(NLE::fcpDragAnamorphic(), false);
    NLE::setDragGroupEnabled(false);
    NLE::setFcpDragAnamorphic(true);

    NleDragEntry entry;
    QCOMPARE(entry.kind(), NleDragEntry::Nothing);
    // The members are filled one after another and none is cleared, which shows the precedence: a
    // clip outranks a sequence, and a sequence outranks multicam clips.
    entry.multicamClips = {clip(1, "angle", Util::FileType::mov())};
    QCOMPARE(entry.kind(), NleDragEntry::Multicam);
    entry.sequence = databaseSequence(entry.multicamClips.first(), {10});
    QCOMPARE(entry.kind(), NleDragEntry::Sequence);
    entry.clip = entry.multicamClips.first();
    QCOMPARE(entry.kind(), NleDragEntry::Clip);
}

// A sequence is refused when it is null, has no entries or mixes frame rates; the log tells the
// three cases apart.
void tst_DragSequence::sequenceChecks()
{
    MessageLog log;
    QVERIFY(!doSequenceChecks(SequencePtr()));
    QVERIFY(log.contains(QtDebugMsg, "doSequenceChecks - invalid sequence - can't create file"));
    const ClipPtr pal25 = clip(10, "pal", Util::FileType::mov());
    QVERIFY(!doSequenceChecks(databaseSequence(pal25, {})));
    QVERIFY(log.contains(QtDebugMsg, "doSequenceChecks - empty sequence - can't create file"));
    QVERIFY(doSequenceChecks(databaseSequence(pal25, {10, 5})));

    const FrameRate ntsc(30000, 1001, false);
    SequencePtr mixed = databaseSequence(pal25, {10});
    // The first entry runs at the fixture's pal rate and this one at 30000/1001, about 29.97, so
    // no single rate fits both.
    mixed->addEntry(clip(11, "ntsc", Util::FileType::mov(), ntsc), Timecode(10, 0, 0, 0, ntsc),
                    Timecode(10, 0, 1, 0, ntsc), -1);
    QVERIFY(!doSequenceChecks(mixed));
    QVERIFY(log.contains(QtWarningMsg, "  mixed frame rates:"));
}

void tst_DragSequence::entriesTrimmedToTheirClips()
{
    MessageLog log;
    const ClipPtr shot = clip(20, "shot", Util::FileType::mov());
    const Timecode start = shot->startTimecode();
    const Timecode end = shot->endTimecode();
    // In turn: starts 5 frames early, ends 3 frames late, begins on the clip's end, lies wholly
    // past it, and covers a single frame inside. The third and fourth are dropped, so index 2 of
    // the result is the fifth entry.
    QList<Kelm::SequenceEntry> entries{
        Kelm::SequenceEntry(shot, start - 5, start + 10),
        Kelm::SequenceEntry(shot, start + 20, end + 3),
        Kelm::SequenceEntry(shot, end, end + 4),
        Kelm::SequenceEntry(shot, end + 2, end + 6),
        Kelm::SequenceEntry(shot, start + 30, start + 30),
    };
    const QList<Kelm::SequenceEntry> valid = validSequenceEntries(entries);
    QCOMPARE(valid.size(), 3);
    QCOMPARE(valid.at(0).inTimecode(), start);
    QCOMPARE(valid.at(0).outTimecode(), start + 10);
    QCOMPARE(valid.at(1).outTimecode(), end);
    // An untouched single-frame entry stays; the live entries keep their times.
    QCOMPARE(valid.at(2).inTimecode(), start + 30);
    QCOMPARE(entries.at(0).inTimecode(), start - 5);
    QVERIFY(log.contains(QtDebugMsg, "skipping invalid entry"));

    // The prepared copy of a sequence is trimmed; the sequence is not.
    SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, -1));
    sequence->addEntry(shot, start + 2, end, -1);
    const DragSequence prepared = prepareSequenceForDrag(sequence);
    // The same sequence object is handed on; only the list of entries is made anew.
    QCOMPARE(prepared.sequence, sequence);
    QCOMPARE(prepared.entries.size(), 1);
    QCOMPARE(prepared.entries.first().clip(), shot);
}

// Any name other than the two MXF ones means QuickTime.
static Util::FileType typeNamed(const QString &name)
{
    if (name == "op1a")
        return Util::FileType::mxfOp1a();
    if (name == "opatom")
        return Util::FileType::mxfOpAtom();
    return Util::FileType::mov();
}

void tst_DragSequence::wrapperMix_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<bool>("opAtom");
    QTest::addColumn<bool>("noMxf");
    QTest::newRow("QuickTime and OP1a") << "mov" << "op1a" << true << false << false;
    // OP-Atom does not mix with QuickTime, whereas OP1a does. The last two columns are not looked
    // at in this row, because the sequence is refused.
    QTest::newRow("QuickTime and OP-Atom") << "mov" << "opatom" << false << false << true;
    QTest::newRow("OP-Atom alone") << "opatom" << "opatom" << true << true << false;
    QTest::newRow("QuickTime alone") << "mov" << "mov" << true << false << true;
}

void tst_DragSequence::wrapperMix()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, passes);
    QFETCH(bool, opAtom);
    QFETCH(bool, noMxf);
    // Static, so the numbering runs on across the data rows: the first row uses 101 and 102, the
    // next 103 and 104.
    static int id = 100;
    MessageLog log;
    SequencePtr sequence = databaseSequence(clip(++id, "a", typeNamed(first)), {10});
    sequence->addEntry(clip(++id, "b", typeNamed(second)), clipTime(0), clipTime(9), -1);
    const DragSequence prepared = prepareSequenceForDrag(sequence);
    // A refused mix gives a null sequence together with an empty list of entries, never one
    // without the other.
    QCOMPARE(bool(prepared.sequence), passes);
    QCOMPARE(prepared.entries.size(), passes ? 2 : 0);
    // The warning must appear for a refused mix and stay away for an accepted one.
    QCOMPARE(log.contains(QtWarningMsg, "  mixed file types:"), !passes);
    if (passes) {
        QCOMPARE(hasOpAtomMedia(prepared), opAtom);
        QCOMPARE(hasNoMxfMedia(prepared), noMxf);
    }
}

void tst_DragSequence::clipOrderAndCodecs()
{
    Kelm::ClipData lower = clipOf(200, "lower", Util::FileType::mov());
    lower.capture().setSource("alpha");
    Kelm::ClipData upper = clipOf(201, "upper", Util::FileType::mov());
    upper.capture().setSource("Alpha");
    Kelm::ClipData beta = clipOf(202, "beta", Util::FileType::mov());
    beta.capture().setSource("Beta");
    Kelm::ClipPtrList clips{Clip::fromData(lower), Clip::fromData(beta), Clip::fromData(upper)};
    sortClipsBySource(clips);
    QStringList sources;
    for (const ClipPtr &c : clips)
        sources << c->captureData().source();
    // The order is case-sensitive, with capitals before small letters. Ignoring case would put
    // "Beta" last.
    QCOMPARE(sources, QStringList({"Alpha", "Beta", "alpha"}));

    Media::FourCC codec("apcn");
    // The code is replaced only if it equals the second argument, so "apcn" survives a swap meant
    // for "avc1" and changes in the next call.
    swapFourCC(codec, "avc1", Media::FourCC("xd5e"));
    QCOMPARE(codec, Media::FourCC("apcn"));
    swapFourCC(codec, "apcn", Media::FourCC("apch"));
    QCOMPARE(codec, Media::FourCC("apch"));

    // A clip that itself covers the range is its own drag clip.
    const ClipPtr shot = clip(203, "shot", Util::FileType::mov());
    QCOMPARE(dragClipForPeriod(shot, Media::TimecodePeriod(clipTime(0), clipTime(9))), shot);
    // A null clip gives a null clip back.
    QCOMPARE(dragClipForPeriod(ClipPtr(), Media::TimecodePeriod()), ClipPtr());
}

QTEST_MAIN(tst_DragSequence)
#include "tst_dragsequence.moc"
