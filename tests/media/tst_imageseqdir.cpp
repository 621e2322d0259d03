/*
 * Checks when a directory counts as an image sequence, how frame numbers are read from file names,
 * and how the frames are then listed. Each directory test fills its own temporary directory with
 * one-byte files through touch() or frames(), then constructs an ImageSeqDir, which scans it. A
 * refused directory shows up as a count of 0, with the reason in a debug message.
 */
#include "media/imageseqdir.h"

#include <QtTest>

using Media::ImageSeqDir;

namespace {

// A failed QVERIFY returns from this helper only; the failure is recorded, but the calling test
// goes on.
void touch(const QDir &dir, const QString &name)
{
    QFile f(dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Both ends are included, and numbers are zero-padded to four digits: 100 in "shot_%1.dpx" gives
// shot_0100.dpx.
void frames(const QDir &dir, const QString &pattern, int first, int last)
{
    for (int i = first; i <= last; ++i)
        touch(dir, pattern.arg(i, 4, 10, QLatin1Char('0')));
}

} // namespace

class TestImageSeqDir : public QObject
{
    Q_OBJECT

private slots:
    void decisions_data();
    void decisions();
    void frameNumbers_data();
    void frameNumbers();
    void framesInOrder();
    void quickTestNeedsNineNumberedFiles();
    void outOfRange();
};

void TestImageSeqDir::decisions_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("reason");
    QStringList twenty;
    for (int i = 1; i <= 20; ++i)
        twenty << QString("a%1.dpx").arg(i, 4, 10, QLatin1Char('0'));
    QTest::newRow("four frames") << QStringList{"a0001.dpx", "a0002.dpx", "a0003.dpx", "a0004.dpx"} << 0
                                 << "too short to be an image sequence";
    // Foreign files are tolerated up to a share of the directory: 20 of 23 (about 87%) passes, 20
    // of 24 (about 83%) does not.
    QTest::newRow("20 frames and 3 others") << twenty + QStringList{"x.txt", "y.wav", "z"} << 20 << QString();
    QTest::newRow("20 frames and 4 others") << twenty + QStringList{"w", "x.txt", "y.wav", "z"} << 0
                                            << "were the same format";
    // Names are ordered as text, so f10, f11, f12 come before f8 and f9, and the step from 12 to 8
    // is seen as a gap.
    QTest::newRow("unpadded numbers sort apart")
        << QStringList{"f8.dpx", "f9.dpx", "f10.dpx", "f11.dpx", "f12.dpx"} << 0 << "went from 12 to 8";
    QTest::newRow("a gap") << QStringList{"s0001.dpx", "s0002.dpx", "s0003.dpx", "s0005.dpx", "s0006.dpx"} << 0
                           << "went from 3 to 5";
    QTest::newRow("upper-case suffix counts")
        << QStringList{"c0001.dpx", "c0002.dpx", "c0003.DPX", "c0004.dpx", "c0005.dpx"} << 5 << QString();
}

void TestImageSeqDir::decisions()
{
    QFETCH(QStringList, names);
    QFETCH(int, count);
    QFETCH(QString, reason);
    QTemporaryDir tmp;
    QDir dir(tmp.path());
    for (const QString &n : names)
        touch(dir, n);
    // An announced message that does not arrive fails the test, so this also proves the reason for
    // the refusal. Accepted rows announce nothing.
    if (!reason.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QRegularExpression::escape(reason)));
    const ImageSeqDir seq(Util::FileType::dpx(), dir);
    QCOMPARE(seq.count(), count);
    QCOMPARE(seq.files().size(), count);
    QCOMPARE(seq.type() == Util::FileType::dpx(), count > 0);
}

// The number is the run of digits right before the suffix, so the 1 in "a1b0007" is ignored, and
// suffix case does not matter. No digits gives 0, while -1 stands for a foreign suffix or a number
// too large for 64 bits.
void TestImageSeqDir::frameNumbers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qlonglong>("number");
    QTest::newRow("padded") << "take0010.dpx" << 10LL;
    QTest::newRow("digits inside the name") << "a1b0007.DPX" << 7LL;
    QTest::newRow("no digits") << "frame.dpx" << 0LL;
    QTest::newRow("other suffix") << "take0010.tif" << -1LL;
    QTest::newRow("too many digits") << "f99999999999999999999999.dpx" << -1LL;
}

void TestImageSeqDir::frameNumbers()
{
    QFETCH(QString, name);
    QFETCH(qlonglong, number);
    QCOMPARE(ImageSeqDir::frameNumber(name, "dpx"), number);
}

void TestImageSeqDir::framesInOrder()
{
    QTemporaryDir tmp;
    QDir dir(tmp.path());
    frames(dir, "shot_%1.dpx", 100, 199);
    const ImageSeqDir seq(Util::FileType::dpx(), dir);
    QCOMPARE(seq.count(), 100);
    QCOMPARE(seq.at(0), dir.absoluteFilePath("shot_0100.dpx"));
    QCOMPARE(seq.at(99), dir.absoluteFilePath("shot_0199.dpx"));
}

// With the type given, eight files are enough. When the constructor has to find the type itself,
// eight give nothing and the ninth tips it.
void TestImageSeqDir::quickTestNeedsNineNumberedFiles()
{
    QTemporaryDir tmp;
    QDir dir(tmp.path());
    frames(dir, "p%1.jpg", 1, 8);
    QCOMPARE(ImageSeqDir(Util::FileType::jpeg(), dir).count(), 8);
    QCOMPARE(ImageSeqDir(dir).count(), 0);
    touch(dir, "p0009.jpg");
    const ImageSeqDir found(dir);
    QCOMPARE(found.count(), 9);
    QCOMPARE(found.type(), Util::FileType::jpeg());
}

void TestImageSeqDir::outOfRange()
{
    QTemporaryDir tmp;
    QDir dir(tmp.path());
    frames(dir, "s%1.dpx", 1, 5);
    const ImageSeqDir seq(Util::FileType::dpx(), dir);
    // Five frames have indexes 0 to 4, so 5 is the first bad one. It gives a warning and an empty
    // path.
    QTest::ignoreMessage(QtWarningMsg, "ImageSeqDir:: index out of range 5");
    QVERIFY(seq.at(5).isEmpty());
}

QTEST_GUILESS_MAIN(TestImageSeqDir)
#include "tst_imageseqdir.moc"
