/*
 * Checks Media::Timecode in two ways: frame by frame against libavutil, and against tables of
 * worked labels, texts, time words and streams. A function ending in _data fills a table whose
 * columns the test of the same name reads back with QFETCH, so column names and types must agree
 * between the two. Expected values are mostly built with the constructor, which is why its own
 * limits are pinned down in the construction and validity tests. Messages are part of the
 * behaviour under test: a MessageLog is set up ahead of the calls whose warnings count.
 */
#include "media/timecode.h"
#include "support/messagelog.h"

#include <QDataStream>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

#include <climits>
#include <limits>

extern "C" {
#include <libavutil/timecode.h>
}

using Media::FrameRate;
using Media::Timecode;
using TestSupport::MessageLog;

namespace {

// The third argument is the drop-frame flag. Rates over 1001 still number their labels with the
// rounded rate, so 30000/1001 counts 30 labels a second and 60000/1001 counts 60.
const FrameRate r24(24, 1, false);
const FrameRate r25(25, 1, false);
const FrameRate r30(30, 1, false);
const FrameRate r50(50, 1, false);
const FrameRate r60(60, 1, false);
const FrameRate r2398(24000, 1001, false);
const FrameRate df(30000, 1001, true);
const FrameRate ndf(30000, 1001, false);
const FrameRate df5994(60000, 1001, true);
const FrameRate r5994(60000, 1001, false);
const FrameRate r1000(1000, 1, false);

// Arguments pass through the constructor's checks, so a mistyped expected value such as minute 60
// silently turns into 00:00:00:00 at the given rate, apart from a warning.
Timecode tc(int h, int m, int s, int f, const FrameRate &rate)
{
    return Timecode(h, m, s, f, rate);
}

// Bit flags, so Both is Print | Read. Forms that lose the rate or a field can be checked in one
// direction only.
enum Direction { Print = 1, Read = 2, Both = 3 };

} // namespace

namespace QTest {
// QCOMPARE calls this to show both sides of a mismatch. The rate is part of the text because two
// timecodes may differ in nothing else. QtTest frees the result with delete[], hence qstrdup. The
// specialization has to precede the first QCOMPARE on a Timecode.
template<>
char *toString(const Timecode &t)
{
    return qstrdup(qPrintable(t.toString(Timecode::FormatWithRate)));
}
} // namespace QTest

// QtTest finds the private slots through the meta-object and runs them in the order declared here;
// a _data slot is not a test itself but runs before its partner.
class TestTimecode : public QObject
{
    Q_OBJECT

private slots:
    void againstLibavutil_data();
    void againstLibavutil();
    void knownFrameCounts_data();
    void knownFrameCounts();
    void construction();
    void validity();
    void textForms_data();
    void textForms();
    void parse_data();
    void parse();
    void compare_data();
    void compare();
    void arithmetic();
    void existingLabel_data();
    void existingLabel();
    void framesFrom_data();
    void framesFrom();
    void framesFromLongRecordings_data();
    void framesFromLongRecordings();
    void fromBcd_data();
    void fromBcd();
    void convertedTo_data();
    void convertedTo();
    void addSeconds_data();
    void addSeconds();
    void fromSeconds_data();
    void fromSeconds();
    void dataStream();
    void refusedStreamFields_data();
    void refusedStreamFields();
    void extremeFieldsStayDefined();
    void withFrameRateKeepsFields();
    void debugForm();
};

void TestTimecode::againstLibavutil_data()
{
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<qint64>("day");
    // A nominal day has 86400 * 30 = 2592000 labels. Two are skipped in each minute except every
    // tenth, so 1296 minutes lose 2592 and 2589408 remain. At 59.94 both figures double.
    QTest::newRow("29.97 drop") << df << qint64(2589408);
    QTest::newRow("59.94 drop") << df5994 << qint64(5178816);
    // Without drop-frame the day is counted in labels, not real time: 24 a second for 86400
    // seconds, although 23.976 runs slightly slower.
    QTest::newRow("23.976") << r2398 << qint64(24 * 86400);
    QTest::newRow("24") << r24 << qint64(24 * 86400);
    QTest::newRow("25") << r25 << qint64(25 * 86400);
    QTest::newRow("30") << r30 << qint64(30 * 86400);
    QTest::newRow("50") << r50 << qint64(50 * 86400);
    QTest::newRow("60") << r60 << qint64(60 * 86400);
}

void TestTimecode::againstLibavutil()
{
    // Every frame of a day, both ways: the label libavutil gives a frame
    // number, and the frame number of that label; plus the SMPTE time word
    // that libavutil packs, read back by fromBcd.
    QFETCH(FrameRate, rate);
    QFETCH(qint64, day);
    AVTimecode av;
    const int flags = rate.isDropFrame() ? AV_TIMECODE_FLAG_DROPFRAME : 0;
    // The start frame is 0, so frame numbers passed to libavutil later are counted from midnight.
    QCOMPARE(av_timecode_init(&av, AVRational{rate.numerator(), rate.denominator()}, flags, 0, nullptr), 0);
    const int fps = int(av.fps);
    QCOMPARE(fps, rate.nominalFps());
    // One day of frames lands on midnight again, and the line below takes the last label back to
    // day - 1. Together they fix the length of the day before the loop relies on it.
    QCOMPARE(Timecode::fromFrames(day, rate), Timecode(rate));
    QCOMPARE(tc(23, 59, 59, fps - 1, rate).frames(), day - 1);

    // Above 30 fps the time word counts pairs of frames, because its frame tens have just two
    // bits. Frame 49 at 50 fps is packed as 24 and read back as 48, so an odd frame comes back as
    // the even one before it.
    const bool pairs = fps > 30;
    // Mismatches are counted instead of using QCOMPARE, which would leave at the first one.
    // Stopping at five keeps a systematic error from printing millions of lines.
    int failures = 0;
    for (int n = 0; n < day && failures < 5; ++n) {
        // For drop-frame, libavutil adds the skipped numbers back so that plain division gives the
        // fields. Frame 1800 at 30 becomes 1802, which splits into 00:01:00 and frame 2.
        const int label = rate.isDropFrame() ? av_timecode_adjust_ntsc_framenum2(n, fps) : n;
        const int ff = label % fps;
        const int ss = label / fps % 60;
        const int mm = label / (fps * 60) % 60;
        const int hh = label / (fps * 3600) % 24;
        const Timecode ours = Timecode::fromFrames(n, rate);
        if (ours.hours() != hh || ours.minutes() != mm || ours.seconds() != ss || ours.frame() != ff
            || ours.frameRate() != rate) {
            qWarning("frame %d: expected %02d:%02d:%02d:%02d, got %s", n, hh, mm, ss, ff,
                     qPrintable(ours.toString()));
            ++failures;
            // The label is already wrong, so the checks below would only report the same frame
            // again.
            continue;
        }
        const Timecode label4(hh, mm, ss, ff, rate);
        if (label4.frames() != n) {
            qWarning("label of frame %d counts %lld", n, label4.frames());
            ++failures;
        }
        // libavutil puts the frames into the highest byte and the hours into the lowest, while
        // fromBcd wants the hours highest; hence the byte swap.
        const quint32 word = qbswap(av_timecode_get_smpte_from_framenum(&av, n));
        const Timecode fromWord = Timecode::fromBcd(word, rate);
        const int wordFrame = pairs ? ff / 2 * 2 : ff;
        if (fromWord != Timecode(hh, mm, ss, wordFrame, rate)) {
            qWarning("time word of frame %d reads %s", n, qPrintable(fromWord.toString()));
            ++failures;
        }
    }
    QCOMPARE(failures, 0);
}

void TestTimecode::knownFrameCounts_data()
{
    QTest::addColumn<Timecode>("timecode");
    QTest::addColumn<qint64>("frames");
    // The label's plain number is 60 * 30 + 2 = 1802; the two labels skipped at minute 1 are taken
    // off, which makes it the direct successor of 00:00:59;29.
    QTest::newRow("df 00:01:00;02") << tc(0, 1, 0, 2, df) << qint64(1800);
    QTest::newRow("df 00:00:59;29") << tc(0, 0, 59, 29, df) << qint64(1799);
    // Ten minutes are 18000 labels, less two for each of the minutes 1 to 9: 18000 - 18 = 17982.
    // Minute 10 itself skips nothing, so frame 0 exists there.
    QTest::newRow("df 00:10:00;00") << tc(0, 10, 0, 0, df) << qint64(17982);
    QTest::newRow("df 23:59:59;29") << tc(23, 59, 59, 29, df) << qint64(2589407);
    // At 59.94 four labels go per minute, so 3604 - 4 = 3600.
    QTest::newRow("df59.94 00:01:00:04") << tc(0, 1, 0, 4, df5994) << qint64(3600);
    QTest::newRow("df59.94 00:10:00:00") << tc(0, 10, 0, 0, df5994) << qint64(35964);
    QTest::newRow("25 10:00:00:00") << tc(10, 0, 0, 0, r25) << qint64(900000);
    QTest::newRow("ndf 00:01:00:00") << tc(0, 1, 0, 0, ndf) << qint64(1800);
}

void TestTimecode::knownFrameCounts()
{
    QFETCH(Timecode, timecode);
    QFETCH(qint64, frames);
    QCOMPARE(timecode.frames(), frames);
    // The way back holds because each label in the table is a real one; a skipped label would
    // return as another.
    QCOMPARE(Timecode::fromFrames(frames, timecode.frameRate()), timecode);
}

void TestTimecode::construction()
{
    QCOMPARE(Timecode().frameRate(), FrameRate());
    QVERIFY(Timecode().isNull());
    QCOMPARE(Timecode(r25).toString(), QString("00:00:00:00"));
    QCOMPARE(Timecode().frames(), qint64(0));

    MessageLog log;
    // Hours are reduced modulo 24 rather than refused. The C++ remainder keeps the sign, so -1
    // stays -1 instead of becoming 23.
    QCOMPARE(tc(26, 0, 0, 0, r25).hours(), 2);
    QCOMPARE(tc(48, 0, 0, 0, r25).hours(), 0);
    QCOMPARE(tc(-1, 0, 0, 0, r25).hours(), -1);
    // The frame bound admits the nominal rate itself; the invalid rate admits frame 0.
    QCOMPARE(tc(0, 0, 0, 25, r25).frame(), 25);
    QCOMPARE(tc(5, 0, 0, 0, FrameRate()).hours(), 5);
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join(QLatin1Char('\n'))));

    // One field out of range discards the whole label, including the good hour 10, but the rate is
    // kept.
    const Timecode bad = tc(10, 60, 0, 0, r25);
    QCOMPARE(bad, Timecode(r25));
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY(log.warnings().first().startsWith("Timecode::CTOR: invalid initial values for timecode: 10 60 0 0"));
    QCOMPARE(tc(0, 0, 60, 0, r25), Timecode(r25));
    QCOMPARE(tc(0, 0, 0, 26, r25), Timecode(r25));
    // The log has not been cleared, so this is the one warning from before plus one for each of
    // the two labels above.
    QCOMPARE(log.warnings().size(), 3);

    // Drop flag at a rate without a drop-frame rule: counted without dropping.
    log.clear();
    // One minute is 60 * 24 = 1440 with nothing taken off. The warning names the nominal rate, 24
    // for 24000/1001.
    const FrameRate odd(24000, 1001, true);
    QCOMPARE(tc(0, 1, 0, 0, odd).frames(), qint64(1440));
    QVERIFY(log.warnings().first().startsWith("Timecode: unhandled drop-frame rate 24"));
}

// isValid is stricter than the constructor: frame 25 at 25 fps, negative fields and skipped
// drop-frame labels can all be held, yet none of them names a real frame.
void TestTimecode::validity()
{
    QVERIFY(tc(10, 0, 0, 0, r25).isValid());
    QVERIFY(!tc(0, 0, 0, 25, r25).isValid());
    QVERIFY(!Timecode().isValid());
    QVERIFY(!tc(0, 1, 0, 0, df).isValid());
    QVERIFY(!tc(0, 1, 0, 1, df).isValid());
    QVERIFY(tc(0, 1, 0, 2, df).isValid());
    QVERIFY(tc(0, 10, 0, 0, df).isValid());
    // At 59.94 drop the frames 0 to 3 are missing from such a minute, so 3 is the last label
    // refused and 4 the first that exists.
    QVERIFY(!tc(0, 1, 0, 3, df5994).isValid());
    QVERIFY(tc(0, 1, 0, 4, df5994).isValid());
    QVERIFY(tc(0, 1, 0, 0, ndf).isValid());
    QVERIFY(!tc(0, -1, 0, 0, r25).isValid());
}

// For a Print row the timecode is the input and readRate is unused; for a Read row the timecode is
// the expected result. The message is the beginning of the single message expected, and an empty
// one demands silence.
void TestTimecode::textForms_data()
{
    QTest::addColumn<Timecode>("timecode");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<FrameRate>("readRate");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("message");
    const QString unsupported = "Timecode::fromString: unsupported format:";
    // This ends in a space and the texts appended to it start with one, so the expected message
    // has two spaces there. Both are needed for startsWith to match.
    const QString fcpx = "Timecode::fromString(FormatFCPX) err: ";
    const QString ctor = "Timecode::CTOR: invalid initial values for timecode:";
    auto row = [](const char *name, const Timecode &t, int format, const QString &text, const FrameRate &readRate,
                  int direction, const QString &message = QString()) {
        QTest::newRow(name) << t << format << text << readRate << direction << message;
    };
    // 0: colons
    row("0 25", tc(10, 0, 0, 0, r25), 0, "10:00:00:00", r25, Both);
    row("0 short fields", tc(1, 2, 3, 4, df), 0, "01:02:03:04", df, Both);
    row("0 default", Timecode(), 0, "--:--:--:--", r25, Print);
    // Negative fields print like a missing timecode, so the text cannot be read back to the same
    // value.
    row("0 negative field", tc(-1, 0, 0, 0, r25), 0, "--:--:--:--", r25, Print);
    row("0 unpadded", tc(1, 2, 3, 4, r25), 0, "1:2:3:4", r25, Read);
    row("0 empty", Timecode(), 0, "", r25, Read);
    row("0 dashes", Timecode(), 0, "--:--:--:--", r25, Read);
    row("0 dashes with rate", Timecode(), 0, "--:--:--:--:--", r25, Read);
    row("0 three parts", Timecode(), 0, "10:00:00", r25, Read);
    row("0 not a number", Timecode(), 0, "10:00:00:xx", r25, Read);
    row("0 negative", Timecode(), 0, "10:-1:00:00", r25, Read);
    // Four proper numbers reach the constructor, which warns and gives midnight at the read rate.
    // Text that cannot be split into four non-negative numbers gives a default timecode without a
    // message.
    row("0 minute 60", Timecode(r25), 0, "10:60:00:00", r25, Read, ctor);
    // 1: separator tells the rate
    row("1 drop", tc(0, 1, 0, 2, df), 1, "00:01:00;02", df, Print);
    row("1 non-drop", tc(0, 1, 0, 2, ndf), 1, "00:01:00:02", ndf, Print);
    row("1 24", tc(0, 1, 0, 2, r24), 1, "00:01:00+02", r24, Both);
    row("1 25", tc(0, 1, 0, 2, r25), 1, "00:01:00/02", r25, Both);
    // The slash is shared by 25 and 50 fps, and reading it gives 25. For that reason this row goes
    // one way.
    row("1 50 prints slash", tc(0, 1, 0, 2, r50), 1, "00:01:00/02", r25, Print);
    row("1 read semicolon", tc(0, 1, 0, 2, FrameRate(32800)), 1, "00:01:00;02", r25, Read);
    // The separator decides the rate and the one passed in is ignored: colons give 30 although 25
    // is asked for. That is also why the 29.97 non-drop row above is not read back.
    row("1 read colons", tc(0, 1, 0, 2, r30), 1, "00:01:00:02", r25, Read);
    // With mixed separators a slash takes precedence over the semicolon, and over the rate of 24
    // passed in.
    row("1 slash wins", tc(10, 0, 0, 12, r25), 1, "10:00/00;12", r24, Read);
    row("1 five parts", Timecode(), 1, "10:00:00:00;01", r25, Read);
    // 2: duration in words
    row("2 h m s", tc(1, 5, 3, 0, r25), 2, "1h 5m 3s", r25, Print);
    // The frames round to the nearest second: 12 / 25 is 0.48 and stays at 3s, 13 / 25 is 0.52 and
    // gives 4s.
    row("2 half second", tc(0, 0, 3, 12, r25), 2, "3s", r25, Print);
    row("2 rounds up", tc(0, 0, 3, 13, r25), 2, "4s", r25, Print);
    // Rounding up the last second of the day gives 86400 seconds, printed as 24h and not wrapped
    // to zero. Zero minutes are left out, while the seconds are shown even when zero.
    row("2 carries to 24h", tc(23, 59, 59, 20, r25), 2, "24h 0s", r25, Print);
    row("2 zero", Timecode(r25), 2, "0s", r25, Print);
    row("2 default", Timecode(), 2, "0s", r25, Print);
    row("2 read", Timecode(), 2, "1h 5m 3s", r25, Read, unsupported + " 2");
    // 3: with rate, the stored form
    row("3 non-drop", tc(10, 0, 0, 0, ndf), 3, "10:00:00:00:30000/1001 nd", r25, Both);
    // Drop-frame is the unmarked case for this rate; non-drop carries the suffix nd. Losing the
    // suffix would change how the label is counted.
    row("3 drop", tc(10, 0, 0, 0, df), 3, "10:00:00:00:30000/1001", r25, Both);
    row("3 59.94 drop", tc(1, 2, 3, 4, df5994), 3, "01:02:03:04:60000/1001", r25, Both);
    // The text carries its own rate, so the drop-frame rate passed in for reading has no effect.
    row("3 25", tc(1, 2, 3, 4, r25), 3, "01:02:03:04:25/1", df, Both);
    row("3 default", Timecode(), 3, "--:--:--:--:--", r25, Print);
    row("3 four parts", Timecode(), 3, "10:00:00:00", r25, Read);
    // The fields survive a rate that cannot be read, and the result has an invalid rate. The
    // message comes from the rate's parser.
    row("3 bad rate", tc(10, 0, 0, 0, FrameRate()), 3, "10:00:00:00:abc", r25, Read,
        "FrameRate::fromRationalString: found a malformed string:");
    row("3 negative", Timecode(), 3, "10:00:-5:00:25/1", r25, Read);
    // 4: SMPTE with drop and field marks
    row("4 drop", tc(0, 1, 0, 2, df), 4, "00:01:00;02", r25, Print);
    row("4 25", tc(0, 1, 0, 2, r25), 4, "00:01:00:02", r25, Print);
    // Above 30 fps the frame field counts pairs, and the last separator tells which frame of the
    // pair is meant. Frame 49 is 24 with a point, frame 48 is 24 with a colon.
    row("4 50 odd", tc(0, 0, 0, 49, r50), 4, "00:00:00.24", r25, Print);
    row("4 50 even", tc(0, 0, 0, 48, r50), 4, "00:00:00:24", r25, Print);
    row("4 60 odd", tc(0, 0, 0, 7, r60), 4, "00:00:00.03", r25, Print);
    // Drop-frame uses a comma for the odd frame and a semicolon for the even one: 5 / 2 gives 2
    // with a comma.
    row("4 59.94 drop odd", tc(0, 1, 0, 5, df5994), 4, "00:01:00,02", r25, Print);
    row("4 59.94 drop even", tc(0, 1, 0, 4, df5994), 4, "00:01:00;02", r25, Print);
    row("4 59.94 odd", tc(0, 0, 0, 5, r5994), 4, "00:00:00.02", r25, Print);
    row("4 default", Timecode(), 4, "--:--:--:--", r25, Print);
    row("4 read", Timecode(), 4, "00:01:00;02", r25, Read, unsupported + " 4");
    // 5: one separator throughout
    row("5 drop", tc(0, 1, 0, 2, df), 5, "00;01;00;02", r25, Print);
    row("5 59.94 drop", tc(0, 1, 0, 4, df5994), 5, "00;01;00;04", r25, Print);
    row("5 25", tc(10, 0, 0, 0, r25), 5, "10:00:00:00", r25, Print);
    // This form prints nothing at all for a default timecode, where the other label forms print
    // dashes.
    row("5 default", Timecode(), 5, "", r25, Print);
    row("5 read", Timecode(), 5, "10:00:00:00", r25, Read, unsupported + " 5");
    // 6: FCPX rational seconds
    row("6 one frame", tc(0, 0, 0, 1, ndf), 6, "1001/30000s", ndf, Both);
    // The value is frames times the frame duration, reduced: 25/25 prints as 1s without a
    // denominator, and five frames, 5/25, as 1/5s.
    row("6 one second", tc(0, 0, 1, 0, r25), 6, "1s", r25, Both);
    row("6 one hour", tc(1, 0, 0, 0, r25), 6, "3600s", r25, Both);
    row("6 zero", Timecode(r25), 6, "0s", r25, Both);
    row("6 fifth", tc(0, 0, 0, 5, r25), 6, "1/5s", r25, Both);
    // 86400 * 25 frames are exactly one day, so the value wraps to midnight.
    row("6 a day wraps", Timecode(r25), 6, "86400s", r25, Read);
    // A third of a second at 25 fps is 8.33 frames. It is refused rather than rounded, since it
    // points to a wrong rate.
    row("6 wrong rate", Timecode(), 6, "1/3s", r25, Read, fcpx + " Non-integer frame count! Wrong frame rate?");
    row("6 no s", Timecode(), 6, "5", r25, Read, fcpx + " Timecode missing 's'");
    row("6 three parts", Timecode(), 6, "1/2/3s", r25, Read, fcpx + " Timecode has bad format");
    row("6 letters", Timecode(), 6, "a/bs", r25, Read, fcpx + " Timecode has bad format numerator or denominator");
    row("6 zero denominator", Timecode(), 6, "1/0s", r25, Read,
        fcpx + " Timecode has bad format numerator or denominator");
    // The numerator is the lowest 64-bit value, and negating it does not fit into a qint64. The
    // quotient is 2^63 seconds, which leaves 55808 after whole days of 86400, that is 15:30:08.
    row("6 huge", tc(15, 30, 8, 0, r25), 6, "-9223372036854775808/-1s", r25, Read);
    row("6 invalid rate", Timecode(), 6, "1s", FrameRate(), Read, fcpx + " Invalid framerate");
    // 7: milliseconds
    row("7", tc(1, 2, 3, 45, r1000), 7, "01:02:03:045", r25, Both);
    row("7 default", Timecode(), 7, "--:--:--:--", r25, Print);
    // past the last format
    row("8", tc(1, 2, 3, 4, r25), 8, "", r25, Print);
    row("8 read", Timecode(), 8, "01:02:03:04", r25, Read, unsupported + " 8");
}

void TestTimecode::textForms()
{
    QFETCH(Timecode, timecode);
    QFETCH(int, format);
    QFETCH(QString, text);
    QFETCH(FrameRate, readRate);
    QFETCH(int, direction);
    QFETCH(QString, message);
    MessageLog log;
    if (direction & Print)
        QCOMPARE(timecode.toString(format), text);
    if (direction & Read)
        QCOMPARE(Timecode::fromString(text, format, readRate), timecode);
    // Warnings and debug messages are joined, so a message at either level counts. In a Both row
    // this covers printing and reading together.
    const QStringList messages = log.warnings() + log.texts(QtDebugMsg);
    if (message.isEmpty()) {
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    } else {
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(message), qPrintable(messages.first()));
    }
}

// parse is given no format and has to find it from the text; whatever does not lead to a valid
// timecode gives a default one, as the rows for 00:01:00:00 and frame 25 show.
void TestTimecode::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<Timecode>("expected");
    QTest::newRow("colons") << "10:00:00:00" << r25 << tc(10, 0, 0, 0, r25);
    QTest::newRow("with rate overrides") << "10:00:00:00:25/1" << df << tc(10, 0, 0, 0, r25);
    // A bare number is a count of frames: 900 / 25 is 36 seconds. In the drop-frame row below,
    // 1800 frames reach the label 00:01:00;02.
    QTest::newRow("frame count") << "900" << r25 << tc(0, 0, 36, 0, r25);
    QTest::newRow("frame count drop") << "1800" << df << tc(0, 1, 0, 2, df);
    QTest::newRow("separator") << "10:00:00;05" << r25 << tc(10, 0, 0, 5, FrameRate(32800));
    QTest::newRow("point") << "10.00.00.05" << r25 << Timecode();
    QTest::newRow("fcpx") << "3600s" << r25 << tc(1, 0, 0, 0, r25);
    // The skipped label is not moved to ;02 here; existingLabel does that.
    QTest::newRow("dropped label falls through") << "00:01:00:00" << df << Timecode();
    // The constructor would hold frame 25, but parse insists on a valid label.
    QTest::newRow("frame 25 not valid") << "00:00:00:25" << r25 << Timecode();
    QTest::newRow("garbage") << "abc" << r25 << Timecode();
    QTest::newRow("empty") << "" << r25 << Timecode();
    // The count is 2^64 - 1, which has the same 64 bits as -1, and the expected label is the last
    // frame before midnight.
    QTest::newRow("huge count") << "18446744073709551615" << r25 << tc(23, 59, 59, 24, r25);
}

void TestTimecode::parse()
{
    QFETCH(QString, text);
    QFETCH(FrameRate, rate);
    QFETCH(Timecode, expected);
    QCOMPARE(Timecode::parse(text, rate), expected);
}

// The distance runs from a to b, positive when b is later, and takes the shorter way round
// midnight.
void TestTimecode::compare_data()
{
    QTest::addColumn<Timecode>("a");
    QTest::addColumn<Timecode>("b");
    QTest::addColumn<qint64>("distance");
    QTest::newRow("forward") << tc(10, 0, 0, 0, r25) << tc(10, 0, 1, 0, r25) << qint64(25);
    QTest::newRow("backward") << tc(10, 0, 1, 0, r25) << tc(10, 0, 0, 0, r25) << qint64(-25);
    QTest::newRow("over midnight") << tc(23, 59, 59, 24, r25) << Timecode(r25) << qint64(1);
    QTest::newRow("back over midnight") << Timecode(r25) << tc(23, 59, 59, 24, r25) << qint64(-1);
    QTest::newRow("equal") << tc(10, 0, 0, 0, r25) << tc(10, 0, 0, 0, r25) << qint64(0);
    // Timecodes of different rates, or with different drop flags, have distance 0. Neither is then
    // less than the other, although they are not equal.
    QTest::newRow("rates differ") << tc(10, 0, 0, 0, r25) << tc(10, 0, 1, 0, r24) << qint64(0);
    QTest::newRow("drop flags differ") << tc(10, 0, 0, 0, df) << tc(10, 0, 1, 0, ndf) << qint64(0);
    // Both ways round are equally long here, 12 * 3600 * 25 = 1080000 frames. The sign is that of
    // the plain difference b - a, so swapping the arguments still flips it.
    QTest::newRow("exactly twelve hours, a later") << tc(12, 0, 0, 0, r25) << Timecode(r25) << qint64(-1080000);
    QTest::newRow("exactly twelve hours, a earlier") << Timecode(r25) << tc(12, 0, 0, 0, r25) << qint64(1080000);
    QTest::newRow("drop over minute") << tc(0, 0, 59, 29, df) << tc(0, 1, 0, 2, df) << qint64(1);
    QTest::newRow("drop over midnight") << tc(23, 59, 59, 29, df) << tc(0, 0, 0, 1, df) << qint64(2);
}

void TestTimecode::compare()
{
    QFETCH(Timecode, a);
    QFETCH(Timecode, b);
    QFETCH(qint64, distance);
    QCOMPARE(Timecode::compare(a, b), distance);
    // The order is circular: 23:59:59:24 is less than 00:00:00:00. With 0, 8 and 16 o'clock each
    // is less than the next and the last less than the first, so these operators cannot sort
    // labels spread over a whole day.
    QCOMPARE(a < b, distance > 0);
    QCOMPARE(a > b, distance < 0);
    QCOMPARE(Timecode::isFollowedBy(a, b), distance == 1);
}

void TestTimecode::existingLabel_data()
{
    QTest::addColumn<Timecode>("label");
    QTest::addColumn<Timecode>("existing");
    QTest::newRow("29.97 skipped") << tc(10, 1, 0, 0, df) << tc(10, 1, 0, 2, df);
    QTest::newRow("29.97 second skipped") << tc(10, 1, 0, 1, df) << tc(10, 1, 0, 2, df);
    QTest::newRow("29.97 first kept") << tc(10, 1, 0, 2, df) << tc(10, 1, 0, 2, df);
    // A tenth minute skips nothing, so its frame 0 is returned unchanged, as is frame 0 in a
    // second other than the first of a minute.
    QTest::newRow("29.97 tenth minute") << tc(10, 10, 0, 0, df) << tc(10, 10, 0, 0, df);
    QTest::newRow("29.97 other second") << tc(10, 1, 1, 0, df) << tc(10, 1, 1, 0, df);
    QTest::newRow("59.94 skipped") << tc(23, 59, 0, 3, df5994) << tc(23, 59, 0, 4, df5994);
    QTest::newRow("59.94 first kept") << tc(0, 1, 0, 4, df5994) << tc(0, 1, 0, 4, df5994);
    QTest::newRow("59.94 hour") << tc(1, 0, 0, 0, df5994) << tc(1, 0, 0, 0, df5994);
    QTest::newRow("29.97 without drop") << tc(10, 1, 0, 0, ndf) << tc(10, 1, 0, 0, ndf);
    QTest::newRow("59.94 without drop") << tc(10, 1, 0, 0, r5994) << tc(10, 1, 0, 0, r5994);
    QTest::newRow("50p") << tc(10, 1, 0, 0, r50) << tc(10, 1, 0, 0, r50);
}

// The label drop-frame counting gives the frame: a skipped one becomes the
// label that follows, as the timecode fields, the timeline and imports take it.
void TestTimecode::existingLabel()
{
    QFETCH(Timecode, label);
    QFETCH(Timecode, existing);
    QCOMPARE(label.existingLabel(), existing);
    // Guards the table itself: the expected label must be one that drop-frame counting really
    // produces.
    QVERIFY(existing.isValid());
}

void TestTimecode::arithmetic()
{
    QCOMPARE(Timecode::fromFrames(2160000, r25), Timecode(r25));
    QCOMPARE(Timecode::fromFrames(-1, r25), tc(23, 59, 59, 24, r25));
    QCOMPARE(Timecode::fromFrames(-1, df), tc(23, 59, 59, 29, df));
    QCOMPARE(Timecode::fromFrames(5, FrameRate()), Timecode());
    // The extremes of the count must be reduced to a day without overflowing on the way.
    QCOMPARE(Timecode::fromFrames(std::numeric_limits<qint64>::min(), df).isValid(), true);
    QCOMPARE(Timecode::fromFrames(std::numeric_limits<qint64>::max(), df5994).isValid(), true);

    QCOMPARE(Timecode(r25) - 1, tc(23, 59, 59, 24, r25));
    QCOMPARE(tc(0, 0, 59, 29, df) + 1, tc(0, 1, 0, 2, df));
    QCOMPARE(tc(0, 1, 0, 2, df) - 1, tc(0, 0, 59, 29, df));
    QCOMPARE(tc(10, 0, 0, 0, r25) + tc(0, 0, 1, 5, r25), tc(10, 0, 1, 5, r25));
    // A difference is itself a timecode and cannot be negative, so -1 frame shows as the last
    // label of the day.
    QCOMPARE(tc(10, 0, 0, 0, r25) - tc(10, 0, 0, 1, r25), tc(23, 59, 59, 24, r25));
    // The right-hand rate is not looked at: its frame count is taken as is.
    QCOMPARE(tc(10, 0, 0, 0, r25) + tc(0, 0, 1, 0, r50), tc(10, 0, 2, 0, r25));
    Timecode t = tc(23, 0, 0, 0, r25);
    t += tc(2, 0, 0, 0, r25);
    QCOMPARE(t, tc(1, 0, 0, 0, r25));

    // Both ends are included: the same label twice is one frame, and one second apart is 26
    // frames, 00:00:01:01. An end one frame before the start gives zero.
    QCOMPARE(Timecode::durationTo(tc(10, 0, 0, 0, r25), tc(10, 0, 0, 0, r25)), tc(0, 0, 0, 1, r25));
    QCOMPARE(Timecode::durationTo(tc(10, 0, 0, 0, r25), tc(10, 0, 1, 0, r25)), tc(0, 0, 1, 1, r25));
    QCOMPARE(Timecode::durationTo(tc(10, 0, 0, 1, r25), tc(10, 0, 0, 0, r25)), Timecode(r25));
}

// Each hexadecimal digit is one decimal digit, with hours in the highest byte and frames in the
// lowest.
void TestTimecode::fromBcd_data()
{
    QTest::addColumn<quint32>("word");
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<Timecode>("expected");
    QTest::newRow("25") << quint32(0x10203004) << r25 << tc(10, 20, 30, 4, r25);
    // The bits set here lie outside the digits: the top two of the hours byte and the top one of
    // each other byte. They must not leak into the fields.
    QTest::newRow("ignored bits") << quint32(0xC0808080 | 0x10203004) << r25 << tc(10, 20, 30, 4, r25);
    // 0x42 is the drop bit 0x40 together with frame 2. The bit in the word overrides the flag of
    // the rate passed in, and the next row shows the same for a cleared bit.
    QTest::newRow("drop bit") << quint32(0x00010042) << ndf << tc(0, 1, 0, 2, df);
    QTest::newRow("drop bit cleared") << quint32(0x00010002) << df << tc(0, 1, 0, 2, ndf);
    QTest::newRow("50 pairs") << quint32(0x00000012) << r50 << tc(0, 0, 0, 24, r50);
    QTest::newRow("60 pairs") << quint32(0x00000029) << r60 << tc(0, 0, 0, 58, r60);
    // 0x41 is the drop bit and pair 1, hence frame 2. That label is skipped at 59.94 drop, yet it
    // is kept as read and not moved to frame 4.
    QTest::newRow("59.94 drop pairs") << quint32(0x00010041) << df5994 << tc(0, 1, 0, 2, df5994);
    QTest::newRow("23:59:59:23") << quint32(0x23595923) << r24 << tc(23, 59, 59, 23, r24);
}

void TestTimecode::fromBcd()
{
    QFETCH(quint32, word);
    QFETCH(FrameRate, rate);
    QFETCH(Timecode, expected);
    QCOMPARE(Timecode::fromBcd(word, rate), expected);
}

// Hours, minutes and seconds are kept and just the frame field is scaled to the new rate, so the
// result names the same clock time.
void TestTimecode::convertedTo_data()
{
    QTest::addColumn<Timecode>("from");
    QTest::addColumn<FrameRate>("target");
    QTest::addColumn<bool>("round");
    QTest::addColumn<Timecode>("expected");
    QTest::newRow("same rate") << tc(1, 2, 3, 4, r25) << r25 << false << tc(1, 2, 3, 4, r25);
    QTest::newRow("invalid target") << tc(1, 2, 3, 4, r25) << FrameRate() << false << Timecode();
    QTest::newRow("25 to 50") << tc(1, 2, 3, 12, r25) << r50 << false << tc(1, 2, 3, 24, r50);
    // 13 * 25 / 50 is 6.5, which the round flag turns into 6 or 7. From 25 to 30, 12 * 30 / 25 is
    // 14.4 and both modes give 14.
    QTest::newRow("50 to 25 truncates") << tc(1, 2, 3, 13, r50) << r25 << false << tc(1, 2, 3, 6, r25);
    QTest::newRow("50 to 25 rounds") << tc(1, 2, 3, 13, r50) << r25 << true << tc(1, 2, 3, 7, r25);
    QTest::newRow("25 to 30") << tc(0, 0, 0, 12, r25) << r30 << false << tc(0, 0, 0, 14, r30);
    QTest::newRow("25 to 30 rounds") << tc(0, 0, 0, 12, r25) << r30 << true << tc(0, 0, 0, 14, r30);
    // The label stays the same but its frame count does not: 1800 with drop-frame, 1802 without.
    QTest::newRow("drop to non-drop") << tc(0, 1, 0, 2, df) << ndf << false << tc(0, 1, 0, 2, ndf);
}

void TestTimecode::convertedTo()
{
    QFETCH(Timecode, from);
    QFETCH(FrameRate, target);
    QFETCH(bool, round);
    QFETCH(Timecode, expected);
    QCOMPARE(from.convertedTo(target, round), expected);
}

// Seconds are added to the clock fields and the frame field is carried along, so a step is one
// label second whatever the rate.
void TestTimecode::addSeconds_data()
{
    QTest::addColumn<Timecode>("from");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<Timecode>("expected");
    // Adding nothing returns the label untouched, even one whose frame 25 is not valid.
    QTest::newRow("zero") << tc(0, 0, 0, 25, r25) << 0 << tc(0, 0, 0, 25, r25);
    QTest::newRow("carry") << tc(10, 59, 59, 3, r25) << 1 << tc(11, 0, 0, 3, r25);
    QTest::newRow("back over midnight") << tc(0, 0, 0, 3, r25) << -1 << tc(23, 59, 59, 3, r25);
    QTest::newRow("a day") << tc(5, 0, 0, 0, r25) << 86400 << tc(5, 0, 0, 0, r25);
    // The sum is 00:01:00;00, which drop-frame skips, so the result moves on to the first existing
    // label.
    QTest::newRow("onto a dropped label") << tc(0, 0, 59, 0, df) << 1 << tc(0, 1, 0, 2, df);
    // 2147483648 seconds are 24855 days and 11648 seconds. Going back by that from midnight leaves
    // 74752 seconds, 20:45:52. Negating the int first would overflow.
    QTest::newRow("int min") << tc(0, 0, 0, 0, r25) << std::numeric_limits<int>::min() << tc(20, 45, 52, 0, r25);
}

void TestTimecode::addSeconds()
{
    QFETCH(Timecode, from);
    QFETCH(int, seconds);
    QFETCH(Timecode, expected);
    QCOMPARE(from.addSeconds(seconds), expected);
}

void TestTimecode::fromSeconds_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<Timecode>("expected");
    QTest::newRow("whole") << 3600.0 << r25 << tc(1, 0, 0, 0, r25);
    // 1.5 * 25 is 37.5 frames and rounds to 38, one second and 13 frames.
    QTest::newRow("fraction") << 1.5 << r25 << tc(0, 0, 1, 13, r25);
    // Seconds are multiplied by the nominal rate: 60 * 30 gives frame 1800, not the 1798 that
    // really pass in a minute at 29.97.
    QTest::newRow("nominal seconds") << 60.0 << df << tc(0, 1, 0, 2, df);
    // -12.5 frames become -12, so halves round upwards on both sides of zero. Twelve frames before
    // midnight is 23:59:59:13.
    QTest::newRow("negative") << -0.5 << r25 << tc(23, 59, 59, 13, r25);
    QTest::newRow("null rate") << 5.0 << FrameRate() << Timecode();
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << r25 << Timecode();
}

void TestTimecode::fromSeconds()
{
    QFETCH(double, seconds);
    QFETCH(FrameRate, rate);
    QFETCH(Timecode, expected);
    QCOMPARE(Timecode::fromSeconds(seconds, rate), expected);
}

void TestTimecode::dataStream()
{
    const Timecode t = tc(10, 20, 30, 12, df);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << t;
    }
    // The stored layout, big-endian: four 32-bit fields 10, 20, 30 and 12, then the rate as 30000,
    // 1001 and one byte for the drop flag. Changing order or width makes data already written
    // unreadable.
    QCOMPARE(bytes.toHex(), QByteArray("0000000a000000140000001e0000000c" "00007530000003e901"));
    QDataStream in(bytes);
    Timecode back;
    in >> back;
    QCOMPARE(back, t);

    // QVariant stores a custom type by name and looks the name up on reading, so the registered
    // name is part of the stored data. The round trip below also needs the stream operators known
    // to the meta-type system.
    const int id = QMetaType::type("Media::Timecode");
    QCOMPARE(id, qMetaTypeId<Timecode>());
    QByteArray variantBytes;
    {
        QDataStream out(&variantBytes, QIODevice::WriteOnly);
        out << QVariant::fromValue(t);
    }
    QDataStream variantIn(variantBytes);
    QVariant variant;
    variantIn >> variant;
    QCOMPARE(variant.value<Timecode>(), t);
}

// Writes the fields in the order a Timecode streams them but without building one, so that values
// the constructor would reduce or refuse can reach the reader.
static QByteArray streamedFields(qint32 h, qint32 m, qint32 s, qint32 f, const FrameRate &rate)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << h << m << s << f << rate;
    return bytes;
}

void TestTimecode::refusedStreamFields_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("last frame of the day") << streamedFields(23, 59, 59, 24, r25) << true;
    QTest::newRow("frame at the rate") << streamedFields(10, 0, 0, 25, r25) << true;
    QTest::newRow("negative fields") << streamedFields(-1, -1, -1, -1, r25) << true;
    QTest::newRow("default") << streamedFields(0, 0, 0, 0, FrameRate()) << true;
    // The constructor would turn hour 24 into 0, whereas the stream refuses it: a stored timecode
    // has already been reduced.
    QTest::newRow("hours of a day") << streamedFields(24, 0, 0, 0, r25) << false;
    QTest::newRow("largest hours") << streamedFields(INT_MAX, 0, 0, 0, r25) << false;
    QTest::newRow("minute 60") << streamedFields(10, 60, 0, 0, r25) << false;
    // Small negative fields are accepted, as the row of -1 shows, but the lowest int is not.
    QTest::newRow("lowest seconds") << streamedFields(0, 0, INT_MIN, 0, r25) << false;
    QTest::newRow("frame beyond the rate") << streamedFields(10, 0, 0, 26, r25) << false;
    QTest::newRow("frame at the null rate") << streamedFields(0, 0, 0, 1, FrameRate()) << false;
    QTest::newRow("largest frame at the largest rate")
        << streamedFields(0, 0, 0, INT_MAX, FrameRate(INT_MAX, 1, false)) << true;
}

// A timecode from a peer's stream keeps only fields the constructor lets a
// timecode hold, so its frame count and texts stay defined.
void TestTimecode::refusedStreamFields()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    MessageLog log;
    QDataStream in(bytes);
    // Starts from a non-default value, so that the reset to a default timecode after a refusal can
    // be seen.
    Timecode t = tc(1, 2, 3, 4, r25);
    in >> t;
    QCOMPARE(in.status(), accepted ? QDataStream::Ok : QDataStream::ReadCorruptData);
    QCOMPARE(log.warnings().size(), accepted ? 0 : 1);
    if (!accepted) {
        QVERIFY(log.warnings().first().startsWith("Timecode: refused out-of-range value from stream:"));
        QCOMPARE(t, Timecode());
        return;
    }
    QByteArray again;
    QDataStream out(&again, QIODevice::WriteOnly);
    out << t;
    // Accepted fields must be kept as they came; writing them again gives the same bytes.
    QCOMPARE(again, bytes);
}

// Fields the constructor accepts (negative ones are not refused) at a rate
// from a peer: the frame count stays within half the 64-bit range and the FCPX
// text refuses what it cannot print.
void TestTimecode::extremeFieldsStayDefined()
{
    const FrameRate huge(INT_MAX, 1, false);
    // The true count is near -61 * 2^62, far beyond 64 bits, so it is held at minus half the
    // largest value. Half leaves room for the difference of two such counts.
    const Timecode low(0, INT_MIN, INT_MIN, INT_MIN, huge);
    QCOMPARE(low.frames(), -(std::numeric_limits<qint64>::max() / 2));
    QCOMPARE((low - low).frames(), 0);
    MessageLog log;
    QCOMPARE(low.toString(Timecode::FormatFCPX), QString());
    QVERIFY(log.contains(QtWarningMsg, "Timecode::toString(FormatFCPX): label out of range:"));

    // The largest label a stream may bring is still exact.
    const Timecode last(23, 59, 59, INT_MAX, huge);
    // 86399 seconds of INT_MAX frames plus a last frame field of INT_MAX make 86400 * INT_MAX,
    // which fits easily. As text it is 86400s, not wrapped to zero.
    QCOMPARE(last.frames(), qint64(86400) * INT_MAX);
    QCOMPARE(last.toString(Timecode::FormatFCPX), QStringLiteral("86400s"));
    // INT_MAX frames of INT_MAX seconds each are about 4.6e18 seconds, and the result is held at
    // the largest qint64 instead of overflowing.
    QCOMPARE(FrameRate(1, INT_MAX, false).framesToHns(INT_MAX), std::numeric_limits<qint64>::max());
}

void TestTimecode::withFrameRateKeepsFields()
{
    MessageLog log;
    // Unlike convertedTo, this swaps the rate and leaves the fields alone. Frame 29 is then above
    // what the constructor admits at 25 fps, yet it is kept without a warning, and isValid reports
    // it.
    const Timecode t = tc(10, 0, 1, 29, ndf).withFrameRate(r25);
    QCOMPARE(t.frameRate(), r25);
    QCOMPARE((QList<int>{t.hours(), t.minutes(), t.seconds(), t.frame()}), (QList<int>{10, 0, 1, 29}));
    QVERIFY(!t.isValid());
    QVERIFY(log.warnings().isEmpty());
}

void TestTimecode::debugForm()
{
    MessageLog log;
    qDebug() << tc(0, 1, 0, 2, df);
    // The text is compared exactly, including the spaces qDebug puts between items. The label uses
    // colons even for drop-frame; the flag and the final frame count, 1800, tell the difference.
    QCOMPARE(log.texts(QtDebugMsg),
             QStringList{"Timecode [ \"00:01:00:02\" , 0 1 0 2 ,  FrameRate [ 30000 / 1001 , drop: true ] , 1800 ]"});
}

void TestTimecode::framesFrom_data()
{
    QTest::addColumn<Timecode>("start");
    QTest::addColumn<Timecode>("time");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("frames");
    // No length known: the shorter way round midnight.
    QTest::newRow("50p over midnight")
        << tc(23, 59, 59, 45, r50) << tc(0, 0, 0, 4, r50) << qint64(0) << qint64(9);
    // The frames 59, 0 and 1 follow the start, so the distance is 3. Midnight is a whole hour and
    // skips no labels.
    QTest::newRow("59.94 drop over midnight")
        << tc(23, 59, 59, 58, df5994) << tc(0, 0, 0, 1, df5994) << qint64(0) << qint64(3);
    QTest::newRow("59.94 drop over a dropped minute")
        << tc(0, 0, 59, 59, df5994) << tc(0, 1, 0, 4, df5994) << qint64(0) << qint64(1);
    QTest::newRow("before the start")
        << tc(10, 0, 0, 10, r50) << tc(10, 0, 0, 0, r50) << qint64(0) << qint64(-10);
    // Another rate: the labels' own day counts, as before.
    QTest::newRow("another rate") << tc(10, 0, 0, 0, r50) << tc(10, 0, 1, 0, df) << qint64(0)
                                  << qint64(tc(10, 0, 1, 0, df).frames() - tc(10, 0, 0, 0, r50).frames());
    QTest::newRow("another rate, a length")
        << tc(10, 0, 0, 0, r50) << tc(10, 0, 1, 0, df) << qint64(100)
        << qint64(tc(10, 0, 1, 0, df).frames() - tc(10, 0, 0, 0, r50).frames());
    // A short recording of a known length counts as without one.
    QTest::newRow("50p over midnight, a length")
        << tc(23, 59, 59, 45, r50) << tc(0, 0, 0, 4, r50) << qint64(20) << qint64(9);
    QTest::newRow("before the start, a length")
        << tc(10, 0, 0, 10, r50) << tc(10, 0, 0, 0, r50) << qint64(20) << qint64(-10);
    // 50 frames lie past the end of a 20-frame recording. They are still counted forward, because
    // the label is nearer after the recording than before it.
    QTest::newRow("after the end, a length")
        << tc(10, 0, 0, 10, r50) << tc(10, 0, 1, 10, r50) << qint64(20) << qint64(50);
    // A length of a day or more: every label lies in it.
    QTest::newRow("a day's length") << tc(10, 0, 0, 10, r50) << tc(10, 0, 0, 0, r50) << qint64(50 * 86400)
                                    << qint64(50 * 86400 - 10);
    QTest::newRow("null rate") << Timecode() << Timecode() << qint64(20) << qint64(0);
}

// What a clip, a sequence or an imported piece counts from its start: a
// recording over midnight has labels after it whose day counts are below the
// start's.
void TestTimecode::framesFrom()
{
    QFETCH(Timecode, start);
    QFETCH(Timecode, time);
    QFETCH(qint64, length);
    QFETCH(qint64, frames);
    QCOMPARE(Timecode::framesFrom(start, time, length), frames);
}

void TestTimecode::framesFromLongRecordings_data()
{
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("hours");
    // The rows with 13 and 23 hours exceed half a day, where the shorter way round midnight would
    // give a negative count; there the length has to settle the direction.
    for (const FrameRate &rate : {r2398, r24, r25, df, r30, r50, df5994, r5994, r60}) {
        // Drop and non-drop 59.94 share the same rational text, so the suffix keeps their row
        // names apart.
        const QByteArray name = rate.toRationalString().toLatin1() + (rate.isDropFrame() ? " drop" : "");
        QTest::newRow(name + ", 13 h from the morning") << rate << "08:00:00:00" << 13;
        QTest::newRow(name + ", 13 h over midnight") << rate << "20:00:00:00" << 13;
        QTest::newRow(name + ", 23 h over midnight") << rate << "00:30:00:00" << 23;
        QTest::newRow(name + ", 1 h over midnight") << rate << "23:30:00:00" << 1;
    }
}

// A day-long live capture: every label libavutil gives a frame of it counts
// from the start as that frame, past midnight and past half a day; a label
// shortly before the start or after the end lies on that side of it.
void TestTimecode::framesFromLongRecordings()
{
    QFETCH(FrameRate, rate);
    QFETCH(QString, start);
    QFETCH(int, hours);
    AVTimecode av;
    // libavutil takes drop-frame from the separator before the frames, which is character 8 of the
    // start text. The check below makes sure it was understood that way.
    QCOMPARE(av_timecode_init_from_string(
                 &av, AVRational{rate.numerator(), rate.denominator()},
                 qPrintable(rate.isDropFrame() ? QString(start).replace(8, 1, ';') : start), nullptr),
             0);
    QCOMPARE(bool(av.flags & AV_TIMECODE_FLAG_DROPFRAME), rate.isDropFrame());
    // Makes libavutil wrap the hours at 24; otherwise labels past midnight would go on to 24 and
    // above.
    av.flags |= AV_TIMECODE_FLAG_24HOURSMAX;
    const int fps = int(av.fps);
    const qint64 day = qint64(tc(23, 59, 59, fps - 1, rate).frames()) + 1;
    // An hour has 54 minutes that skip labels, two each at 30 fps, hence 108, and fps / 30 doubles
    // that at 60. One hour of 29.97 drop is 108000 - 108 = 107892 frames.
    const qint64 length =
        qint64(hours) * 3600 * fps - (rate.isDropFrame() ? qint64(hours) * 108 * fps / 30 : 0);
    // libavutil's label of the frame k frames after the start (k may be negative).
    const auto label = [&](qint64 k) {
        char text[AV_TIMECODE_STR_SIZE];
        // The C++ remainder keeps the sign of k, so a day is added and the remainder taken again:
        // -1 becomes day - 1, the label just before the start.
        av_timecode_make_string(&av, text, int(((k % day) + day) % day));
        const QStringList parts = QString::fromLatin1(text).split(QRegularExpression(QStringLiteral("[:;]")));
        return Timecode(parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt(),
                        parts.value(3).toInt(), rate);
    };
    const Timecode first = label(0);
    // The labels above are built from plain numbers, independent of the class's own parser; this
    // ties the two together at the start frame.
    QCOMPARE(first, Timecode::fromColonString(start, rate));
    const qint64 half = day / 2;
    // The values sit where the choice of direction can flip: around half a day, at the end of the
    // recording, and 600 frames outside either end.
    for (const qint64 k : {qint64(0), qint64(1), half - 1, half, half + 1, length - 2, length - 1, length,
                           length + 600, qint64(-1), qint64(-600)}) {
        // In a short recording, half a day lies far beyond the end, where a label could as well be
        // counted as before the start. Such values are left out.
        if (k > length + 600)
            continue;
        const Timecode time = label(k);
        QVERIFY2(time.isValid(), qPrintable(time.toString()));
        QCOMPARE(Timecode::framesFrom(first, time, length), k);
    }
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestTimecode)
#include "tst_timecode.moc"
