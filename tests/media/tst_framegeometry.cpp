/*
 * Covers the frame size value and the geometry that places an active area inside a frame, from
 * construction through streaming to debug text. A bad size becomes the null size and logs a
 * warning. A geometry may hold any bounds while the program builds it; they are judged when its
 * active size is asked for or when it is read back from a stream. The tests count warnings with a
 * MessageLog, so where it is created or cleared decides which calls are counted.
 */
#include "media/framegeometry.h"
#include "support/messagelog.h"

#include <QDataStream>
#include <climits>
#include <QTest>

using Media::FrameGeometry;
using Media::FrameSize;
using TestSupport::MessageLog;

namespace QTest {
// QCOMPARE prints failing values through these specializations, which must be declared before the
// first comparison that uses them. QTest frees the returned text with delete[], hence qstrdup.
template<>
char *toString(const FrameSize &s)
{
    return qstrdup(qPrintable(QString("%1x%2").arg(s.width()).arg(s.height())));
}
template<>
char *toString(const FrameGeometry &g)
{
    return qstrdup(qPrintable(QString("%1x%2 [%3-%4 x %5-%6]")
                                  .arg(g.size().width())
                                  .arg(g.size().height())
                                  .arg(g.left())
                                  .arg(g.right())
                                  .arg(g.top())
                                  .arg(g.bottom())));
}
} // namespace QTest

class TestFrameGeometry : public QObject
{
    Q_OBJECT

private slots:
    void frameSize();
    void rasterTests_data();
    void rasterTests();
    void frameSizeStream_data();
    void frameSizeStream();
    void geometry();
    void geometryStream();
    void refusedGeometryStream_data();
    void refusedGeometryStream();
    void activeSizeBeyondInt();
    void debugForms();
};

void TestFrameGeometry::frameSize()
{
    MessageLog log;
    QVERIFY(FrameSize().isNull());
    QCOMPARE(FrameSize().width(), -1);
    // Null and empty are different: null holds -1 on each side, while 0x0 is a real size.
    QVERIFY(!FrameSize(0, 0).isNull());
    QCOMPARE(FrameSize(0, 0).width(), 0);
    QCOMPARE(FrameSize(1920, 1080), FrameSize::hd1080());
    QVERIFY(FrameSize(1920, 1080) != FrameSize(1080, 1920));
    QCOMPARE(FrameSize::pal().withHeight(608), FrameSize(720, 608));
    QVERIFY(log.warnings().isEmpty());

    QVERIFY(FrameSize(-3, 10).isNull());
    QVERIFY(FrameSize(10, -3).isNull());
    // Passing -1 twice also warns, although the result equals the default size. Use FrameSize()
    // for an intended null.
    QVERIFY(FrameSize(-1, -1).isNull());
    QCOMPARE(log.warnings(), QStringList({"FrameSize: constructing with bad size -3 10",
                                          "FrameSize: constructing with bad size 10 -3",
                                          "FrameSize: constructing with bad size -1 -1"}));
    // Drops the three constructor warnings, so the next check sees just the one from withHeight.
    log.clear();
    QVERIFY(FrameSize().withHeight(10).isNull());
    QCOMPARE(log.warnings(), QStringList{"FrameSize::withHeight on null"});
    QCOMPARE(FrameSize::hd720(), FrameSize(1280, 720));
    QCOMPARE(FrameSize::ntsc(), FrameSize(720, 480));
    QCOMPARE(FrameSize::uhd(), FrameSize(3840, 2160));
}

void TestFrameGeometry::rasterTests_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("matches");
    QTest::newRow("1920x1080") << 1920 << 1080 << "1080";
    QTest::newRow("1440x1080") << 1440 << 1080 << "1080";
    // The height alone isn't enough: 1080 lines count as HD at widths 1920 and 1440, not at 1280.
    QTest::newRow("1280x1080") << 1280 << 1080 << "";
    QTest::newRow("1280x720") << 1280 << 720 << "720";
    QTest::newRow("960x720") << 960 << 720 << "720";
    QTest::newRow("720x480") << 720 << 480 << "ntsc";
    QTest::newRow("720x486") << 720 << 486 << "ntsc";
    QTest::newRow("720x496") << 720 << 496 << "ntsc";
    QTest::newRow("720x512") << 720 << 512 << "ntsc";
    QTest::newRow("720x576") << 720 << 576 << "pal";
    QTest::newRow("720x592") << 720 << 592 << "pal";
    QTest::newRow("720x608") << 720 << 608 << "pal";
    QTest::newRow("704x576") << 704 << 576 << "";
    QTest::newRow("3840x2160") << 3840 << 2160 << "wide";
    // Width alone decides here; a single line of 1921 pixels is wider than HD.
    QTest::newRow("1921x1") << 1921 << 1 << "wide";
}

void TestFrameGeometry::rasterTests()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, matches);
    const FrameSize size(width, height);
    // All five tests run for each row against one label, so a size that falls into two classes
    // fails.
    QCOMPARE(size.isHd1080(), matches == "1080");
    QCOMPARE(size.isHd720(), matches == "720");
    QCOMPARE(size.isNtsc(), matches == "ntsc");
    QCOMPARE(size.isPal(), matches == "pal");
    QCOMPARE(size.isWiderThanHd(), matches == "wide");
}

void TestFrameGeometry::frameSizeStream_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<FrameSize>("expected");
    QTest::addColumn<bool>("warns");
    QTest::newRow("size") << QByteArray::fromHex("0000078000000438") << FrameSize(1920, 1080) << false;
    QTest::newRow("zero") << QByteArray::fromHex("0000000000000000") << FrameSize(0, 0) << false;
    QTest::newRow("null") << QByteArray::fromHex("ffffffffffffffff") << FrameSize() << false;
    // The width is -2. Both sides at -1 are the written form of null and pass quietly; other
    // negatives, or -1 on one side only, warn and give null.
    QTest::newRow("bad") << QByteArray::fromHex("fffffffe00000010") << FrameSize() << true;
    QTest::newRow("half null") << QByteArray::fromHex("ffffffff00000010") << FrameSize() << true;
    QTest::newRow("truncated") << QByteArray::fromHex("000007") << FrameSize(0, 0) << false;
}

void TestFrameGeometry::frameSizeStream()
{
    QFETCH(QByteArray, bytes);
    QFETCH(FrameSize, expected);
    QFETCH(bool, warns);
    MessageLog log;
    QDataStream in(bytes);
    // Starts from a real size, so a read that leaves the target untouched is noticed.
    FrameSize size(5, 5);
    in >> size;
    QCOMPARE(size, expected);
    QCOMPARE(log.warnings().size(), warns ? 1 : 0);
    // The truncated row reads as 0x0 but can't be written back as its three bytes, so rows
    // expecting 0x0 skip this part.
    if (expected != FrameSize(0, 0)) {
        QByteArray written;
        QDataStream out(&written, QIODevice::WriteOnly);
        out << size;
        // A refused size is written as the plain null form, not as the bytes that came in.
        QCOMPARE(written, warns ? QByteArray::fromHex("ffffffffffffffff") : bytes);
    }
}

void TestFrameGeometry::geometry()
{
    const FrameGeometry null;
    QVERIFY(null.isNull());
    QCOMPARE(null, FrameGeometry(FrameSize(), -1, -1, -1, -1));
    QVERIFY(FrameGeometry(FrameSize(), 0, 0, 0, 0).isNull());
    // isNull() looks past the bounds, but equality doesn't: two null geometries with different
    // bounds are unequal.
    QVERIFY(null != FrameGeometry(FrameSize(), 0, 0, 0, 0));

    const FrameGeometry whole = FrameGeometry::fromSize(1920, 1080);
    // The bounds go left, right, top, bottom, and right and bottom lie one past the area, so the
    // width is simply 1920 - 0.
    QCOMPARE(whole, FrameGeometry(FrameSize(1920, 1080), 0, 1920, 0, 1080));
    QCOMPARE(whole, FrameGeometry(FrameSize::hd1080()));
    QCOMPARE(whole.activeSize(), FrameSize(1920, 1080));

    // The extra lines go above the picture: 480 + 16 makes a 496-line frame with the active area
    // from 16 to 496.
    const FrameGeometry ntsc = FrameGeometry::withTopLines(FrameSize(720, 480), 16);
    QCOMPARE(ntsc, FrameGeometry(FrameSize(720, 496), 0, 720, 16, 496));
    QCOMPARE(ntsc.activeSize(), FrameSize(720, 480));

    // Extra width is added on the right: the frame grows to 1280 + 48 = 1328, while the active
    // area still ends at 1280.
    const FrameGeometry padded = FrameGeometry::withExtraWidth(FrameSize(1280, 720), 48);
    QCOMPARE(padded, FrameGeometry(FrameSize(1328, 720), 0, 1280, 0, 720));
    QCOMPARE(ntsc.withSize(FrameSize(720, 512)), FrameGeometry(FrameSize(720, 512), 0, 720, 16, 496));

    MessageLog log;
    // 2 - 5 gives a width of -3, which is no size, so the result is null with one warning.
    QVERIFY(FrameGeometry(FrameSize(10, 10), 5, 2, 0, 10).activeSize().isNull());
    QCOMPARE(log.warnings().size(), 1);
}

void TestFrameGeometry::geometryStream()
{
    const QList<FrameGeometry> geometries = {FrameGeometry(), FrameGeometry::withTopLines(FrameSize(720, 576), 32),
                                             FrameGeometry::fromSize(0, 0)};
    for (const FrameGeometry &geometry : geometries) {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << geometry;
        }
        // Six 32-bit numbers: width, height, left, right, top and bottom. The null geometry takes
        // the same space.
        QCOMPARE(bytes.size(), 24);
        QDataStream in(bytes);
        FrameGeometry back = FrameGeometry::fromSize(1, 1);
        in >> back;
        QCOMPARE(back, geometry);
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << FrameGeometry::withTopLines(FrameSize(720, 576), 32);
    QCOMPARE(bytes.toHex(), QByteArray("000002d0" "00000260" "00000000" "000002d0" "00000020" "00000260"));
}

// Writing doesn't check these geometries; reading does. The active area must lie inside the frame,
// and its edges must be in order.
void TestFrameGeometry::refusedGeometryStream_data()
{
    QTest::addColumn<FrameGeometry>("geometry");
    QTest::newRow("wider than an int") << FrameGeometry(FrameSize(16, 16), INT_MIN, INT_MAX, 0, 16);
    // The bottom edge 496 passes the 480 lines of the frame; withTopLines avoids this by enlarging
    // the frame as well.
    QTest::newRow("taller than the frame") << FrameGeometry(FrameSize(720, 480), 0, 720, 16, 496);
    QTest::newRow("right before left") << FrameGeometry(FrameSize(16, 16), 8, 4, 0, 16);
    QTest::newRow("negative top") << FrameGeometry(FrameSize(16, 16), 0, 16, -1, 15);
    QTest::newRow("area without a frame") << FrameGeometry(FrameSize(), 0, 5, 0, 5);
}

void TestFrameGeometry::refusedGeometryStream()
{
    QFETCH(FrameGeometry, geometry);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << geometry;
    }
    MessageLog log;
    QDataStream in(bytes);
    FrameGeometry back = FrameGeometry::fromSize(1, 1);
    in >> back;
    QCOMPARE(back, FrameGeometry());
    // Unlike FrameFormat, which keeps the status Ok for a bad size, a refused geometry marks the
    // stream as corrupt and resets the target to null.
    QCOMPARE(in.status(), QDataStream::ReadCorruptData);
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(log.warnings().first().startsWith("FrameGeometry: refused active area from stream:"),
             qPrintable(log.warningText()));
}

// A geometry built in the program (not read) may still hold any bounds: its
// active size is computed without overflow and refused when it is no size.
void TestFrameGeometry::activeSizeBeyondInt()
{
    MessageLog log;
    // The true width is 4294967295, which would wrap to -1 in 32 bits.
    QCOMPARE(FrameGeometry(FrameSize(16, 16), INT_MIN, INT_MAX, 0, 16).activeSize(), FrameSize());
    // The height is 10 - (INT_MIN + 5) = 2147483653, six more than an int can hold.
    QCOMPARE(FrameGeometry(FrameSize(16, 16), 0, 16, INT_MIN + 5, 10).activeSize(), FrameSize());
    QCOMPARE(log.warnings().size(), 2);
    QVERIFY2(log.warnings().first().startsWith("FrameGeometry::activeSize: active area out of range:"),
             qPrintable(log.warningText()));
    // Bounds outside the frame are accepted here: -4 to 12 and 2 to 18 both span 16. Only the
    // stream reader compares them with the frame.
    QCOMPARE(FrameGeometry(FrameSize(16, 16), -4, 12, 2, 18).activeSize(), FrameSize(16, 16));
}

void TestFrameGeometry::debugForms()
{
    MessageLog log;
    qDebug() << FrameSize(720, 480);
    qDebug() << FrameGeometry::withTopLines(FrameSize(720, 480), 16);
    // The bracket holds left-right, then top-bottom, the same form the toString above gives for
    // failed comparisons.
    QCOMPARE(log.texts(QtDebugMsg), QStringList({"720x480", "720x496 [0-720 x 16-496]"}));
}

QTEST_GUILESS_MAIN(TestFrameGeometry)
#include "tst_framegeometry.moc"
