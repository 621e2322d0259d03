/*
 * Checks the picture information read from MPEG-2 headers against what ffprobe reports for the
 * same stream. Each test stream is encoded by ffmpeg from a generated pattern, cut into one packet
 * per picture, and parsed packet by packet; the byte offset of a packet is the key that pairs it
 * with ffprobe's entry. Two further tests cover data without a picture header and MPEG-1 pictures,
 * which lack the extension that MPEG-2 has.
 */
#include "media/reader/mpeg2pictureinfo.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {

struct Bytes
{
    // Members are initialized in the order they are declared, so bytes must stay ahead of block,
    // which is built from its data and size.
    explicit Bytes(const QByteArray &b) : bytes(b), block(Mem::Section::wrap(bytes.data(), quint32(bytes.size()))) {}
    Mem::Section section() const { return Mem::Section::whole(block); }
    QByteArray bytes;
    Mem::BlockPtr block;
};

// An elementary stream cut into one packet per picture, each starting where
// its picture's headers (sequence, GOP) start, with its offset in the file.
QList<QPair<qint64, QByteArray>> pictures(const QByteArray &es)
{
    QList<qint64> starts;
    qint64 headerStart = -1;
    for (int i = 0; i + 3 < es.size(); ++i) {
        if (es[i] != 0 || es[i + 1] != 0 || es[i + 2] != 1)
            continue;
        const uchar code = uchar(es[i + 3]);
        // Only the first header before a picture sets the start. With a sequence header at 0, a
        // GOP header at 30 and the picture at 38, the packet starts at 0; a next picture at 500
        // with no headers starts at 500 and ends the first packet there.
        if ((code == 0xb3 || code == 0xb8) && headerStart < 0)
            headerStart = i;
        if (code == 0x00) {
            starts << (headerStart >= 0 ? headerStart : i);
            headerStart = -1;
        }
    }
    QList<QPair<qint64, QByteArray>> list;
    for (int k = 0; k < starts.size(); ++k) {
        const qint64 end = k + 1 < starts.size() ? starts[k + 1] : es.size();
        list << qMakePair(starts[k], es.mid(int(starts[k]), int(end - starts[k])));
    }
    return list;
}

// Gives an empty array both when ffmpeg fails and when its file cannot be opened, so callers have
// to check for content. The options stand after the input and thus apply to the output.
QByteArray make(const QString &path, const QStringList &options)
{
    const QStringList args = QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                         "testsrc2=size=176x144:rate=25", "-frames:v", "9"}
                             + options + QStringList{path};
    if (MediaFixtures::run(args) != 0)
        return QByteArray();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ffprobe's picture types by packet position.
QMap<qint64, QString> probedTypes(const QString &path)
{
    QByteArray out;
    runProgram("ffprobe", {"-v", "error", "-show_entries", "frame=pict_type,pkt_pos,interlaced_frame", "-of",
                           "csv=p=0", path},
               &out);
    QMap<qint64, QString> types;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        // The position is the first field and the type the second, whatever order they were asked
        // for in: "1234,B,0" is stored as 1234 -> "B0". Blank lines have a single field and are
        // skipped.
        if (f.size() >= 2)
            types.insert(f[0].toLongLong(), QString::fromLatin1(f[1]) + (f.size() > 2 ? f[2] : QByteArray()));
    }
    return types;
}

} // namespace

class TestMpeg2PictureInfo : public QObject
{
    Q_OBJECT

private slots:
    void againstFfprobe_data();
    void againstFfprobe();
    void withoutPictureHeader();
    void mpeg1PictureHasNoExtension();
};

void TestMpeg2PictureInfo::againstFfprobe_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("progressive");
    QTest::newRow("progressive long GOP with B pictures")
        << QStringList{"-c:v", "mpeg2video", "-bf", "2", "-g", "6", "-f", "mpeg2video"} << true;
    // Field based coding of the same pattern, for which the progressive flag must come out false.
    QTest::newRow("interlaced 4:2:2")
        << QStringList{"-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-flags", "+ildct+ilme", "-top", "1", "-bf", "2",
                       "-g", "6", "-f", "mpeg2video"}
        << false;
}

void TestMpeg2PictureInfo::againstFfprobe()
{
    QFETCH(QStringList, options);
    QFETCH(bool, progressive);
    QTemporaryDir dir;
    const QString path = dir.path() + "/v.m2v";
    const QByteArray es = make(path, options);
    QVERIFY(!es.isEmpty());
    const QMap<qint64, QString> probed = probedTypes(path);
    const auto packets = pictures(es);
    // A picture missed or split by the cutting shows up here, before types are compared. It also
    // catches a failed ffprobe run, which leaves the map empty.
    QCOMPARE(packets.size(), probed.size());
    QStringList mine, theirs;
    for (const auto &packet : packets) {
        Bytes b(packet.second);
        const Mpeg2::PictureInfo info(b.section());
        QVERIFY(info.isValid());
        QCOMPARE(info.progressive, progressive);
        // The type indexes the string: 1 is I, 2 is B, 3 is P, and 0, no type read, gives a
        // question mark that can match nothing from ffprobe.
        mine << QString(QLatin1Char("?IBP"[info.frameType]));
        // left(1) drops the interlaced flag stored behind the letter. An offset unknown to ffprobe
        // gives an empty string and so a mismatch.
        theirs << probed.value(packet.first).left(1);
    }
    QCOMPARE(mine, theirs);
    QVERIFY(theirs.contains("B") && theirs.contains("P"));
}

void TestMpeg2PictureInfo::withoutPictureHeader()
{
    // A sequence header alone.
    Bytes b(QByteArray::fromHex("000001b30b00901314ffffe018"));
    MessageLog log;
    const Mpeg2::PictureInfo info(b.section());
    QVERIFY(!info.isValid());
    QCOMPARE(info.frameType, 0);
    QVERIFY(log.contains(QtWarningMsg, "Mpeg2: no picture header found"));
    Bytes empty(QByteArray(1, '\0'));
    // A section of no length, cut from a buffer of one byte, must be reported as invalid too.
    QVERIFY(!Mpeg2::PictureInfo(empty.section().left(0)).isValid());
}

void TestMpeg2PictureInfo::mpeg1PictureHasNoExtension()
{
    QTemporaryDir dir;
    const QByteArray es = make(dir.path() + "/v.m1v", {"-c:v", "mpeg1video", "-bf", "1", "-f", "mpeg1video"});
    const auto packets = pictures(es);
    // Stands in for a check that encoding worked, and guarantees that packets[1] exists.
    QVERIFY(packets.size() > 2);
    Bytes b(packets[1].second);
    MessageLog log;
    const Mpeg2::PictureInfo info(b.section());
    QVERIFY(!info.isValid());
    // The type is kept although the result is invalid, as it comes from the picture header, ahead
    // of the extension that is not found. Packets are in coded order, where a P picture precedes
    // the B picture that refers to it.
    QCOMPARE(info.frameType, 3); // the second picture is a P picture
    QVERIFY(log.contains(QtWarningMsg, "Mpeg2: no picture coding extension found"));
}

QTEST_GUILESS_MAIN(TestMpeg2PictureInfo)
#include "tst_mpeg2pictureinfo.moc"
