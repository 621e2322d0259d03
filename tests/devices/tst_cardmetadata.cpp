/*
 * Builds small camera cards in temporary folders and checks what the device code reads back from
 * them. Most tests follow one path: CardBuilder writes the files, DeviceType::structureFor
 * recognises the layout, and the structure it returns is asked for its description, clip metadata,
 * related files or assets. The timecode and codec tables skip recognition and call the XDCam
 * functions directly. The XML helper and the media profile at the top feed several tests, so a
 * value changed there must be changed in their expectations too.
 */
#include "devices/devicetype.h"
#include "devices/gfcamstructure.h"
#include "devices/structureasset.h"
#include "devices/xdcamexstructure.h"
#include "devices/xdcammetadata.h"
#include "media/encodings.h"
#include "media/timecode.h"
#include "support/cardbuilder.h"
#include "support/messagelog.h"
#include "support/oversizedpicture.h"
#include "support/peakmemory.h"
#include "support/threadcputime.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::CardBuilder;
using TestSupport::MessageLog;

namespace {

// The four-argument arg() fills %1 to %4 in one pass, so text put in for one marker is not
// searched for another, and it leaves %5 for the channel count. %1 occurs twice, so capture and
// format rate agree. Duration, title, description and creation date are fixed, and tests compare
// against them. One AudioRecPort is written whatever the channel count, so a test that expects 2
// or 4 tracks shows that the number of tracks follows numOfChannel.
QByteArray nonRealTimeMeta(const QString &fps, const QString &codec, const QString &ltc, const QString &halfStep,
                           int channels)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<NonRealTimeMeta xmlns=\"urn:schemas-professionalDisc:nonRealTimeMeta:ver.2.00\">"
               "<Duration value=\"300\"/><CreationDate value=\"2026-01-02T03:04:05Z\"/>"
               "<LtcChangeTable tcFps=\"30\" halfStep=\"%4\"><LtcChange frameCount=\"0\" value=\"%3\" status=\"increment\"/></LtcChangeTable>"
               "<VideoFormat><VideoFrame videoCodec=\"%2\" captureFps=\"%1\" formatFps=\"%1\"/>"
               "<VideoLayout pixel=\"1920\" numOfVerticalLine=\"1080\" aspectRatio=\"16:9\"/></VideoFormat>"
               "<AudioFormat numOfChannel=\"%5\"><AudioRecPort port=\"DIRECT CH1\" audioCodec=\"LPCM24\" trackDst=\"CH1\"/></AudioFormat>"
               "<Title usAscii=\"Shot one\" international=\"Shot one\"/><Description>Pier</Description>"
               "</NonRealTimeMeta>\n")
        .arg(fps, codec, ltc, halfStep)
        .arg(channels)
        .toUtf8();
}

// Four MP4 materials and one edit list. The list's components carry the umids UB and UC, which tie
// clips 0002 and 0003 into one group and leave 0001 on its own. The fourth uri climbs out of the
// card with ../ steps; it is there to show that the path part of a uri is dropped and only
// outside.MP4 remains.
const QByteArray mediaProfile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<MediaProfile xmlns=\"http://xmlns.sony.net/pro/metadata/mediaprofile\" createdAt=\"2026-01-01T00:00:00Z\" version=\"1.20\">\n"
    "<Properties><System systemKind=\"PMW-EX1\" systemId=\"1\"/></Properties>\n"
    "<Contents>\n"
    "<Material uri=\"./CLPR/800_0001_01/800_0001_01.MP4\" type=\"MP4\" umid=\"UA\" videoType=\"x\" audioType=\"y\"/>\n"
    "<Material uri=\"./CLPR/800_0002_01/800_0002_01.MP4\" type=\"MP4\" umid=\"UB\"/>\n"
    "<Material uri=\"./CLPR/800_0003_01/800_0003_01.MP4\" type=\"MP4\" umid=\"UC\"/>\n"
    "<Material uri=\"./CLPR/../../../outside.MP4\" type=\"MP4\" umid=\"UX\"/>\n"
    "<Material uri=\"./EDTR/800_E001.SMI\" type=\"PD-EDL\" umid=\"UE\">\n"
    "  <Component uri=\"./CLPR/800_0002_01/800_0002_01.SMI\" type=\"std2k\" umid=\"UB\"/>\n"
    "  <Component uri=\"./CLPR/800_0003_01/800_0003_01.SMI\" type=\"std2k\" umid=\"UC\"/>\n"
    "</Material>\n"
    "</Contents>\n"
    "</MediaProfile>\n";

} // namespace

// QtTest runs the private slots in the order they are declared. A slot whose name ends in _data is
// not a test: it fills the table for the slot of the same name, which then runs once per row.
// Tests that need files make their own QTemporaryDir, so they share no state and can be run
// singly.
class TestCardMetaData : public QObject
{
    Q_OBJECT

private slots:
    // The value holds two digits each for frames, seconds, minutes and hours, in that order, so
    // 10203001 reads backwards in pairs as 01:30:20:10.
    void xdcamStartTimecode_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("halfStep");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "10203001" << false << "01:30:20:10";
        // 50 frames cannot occur at a rate of 30, and the expected result is 40 lower: 10. With
        // the half step set, the next row expects that 10 doubled to 20. In the row after it, 75
        // less 40 is 35, still past the rate, and the frames are expected to fall back to 00 while
        // hours, minutes and seconds stay.
        QTest::newRow("over the rate") << "50203001" << false << "01:30:20:10";
        QTest::newRow("half step") << "50203001" << true << "01:30:20:20";
        QTest::newRow("still over") << "75203001" << false << "01:30:20:00";
        // One digit short of the four pairs: the whole value is refused, rather than read in part.
        QTest::newRow("seven digits") << "1020300" << false << "";
    }

    void xdcamStartTimecode()
    {
        QFETCH(QString, value);
        QFETCH(bool, halfStep);
        QFETCH(QString, expected);
        const Media::Timecode start =
            XDCam::startTimecode(value, 30, halfStep, Media::FrameRate(30000, 1001, true));
        // An invalid timecode is turned into an empty string, so a row asks for a refusal by
        // leaving its expected text empty.
        QCOMPARE(start.isValid() ? start.toString(0) : QString(), expected);
    }

    // The codec word and the rate word together choose the encoding: PAL or
    // NTSC by the exact rate, 1080i or 1080p by the rate word's scan.
    void xdcamCodecs_data()
    {
        using namespace Media::Encodings;
        QTest::addColumn<QString>("fps");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("encoding");
        // The second value of the encoding's dominance: 1 in the progressive rows, 3 in the
        // interlaced ones. A row with -1 leaves it unchecked, as the unknown codecs must, since
        // they have no encoding to ask.
        QTest::addColumn<int>("dominance");
        QTest::newRow("imx40 at 25") << "50i" << "IMX40" << imx40_pal().internalName() << 3;
        QTest::newRow("imx40 at 29.97") << "59.94i" << "IMX40" << imx40_ntsc().internalName() << 3;
        // The rate word has no scan letter here, and 23.98 still has to select the NTSC variant.
        QTest::newRow("imx30 at 23.98") << "23.98" << "IMX30" << imx30_ntsc().internalName() << 3;
        QTest::newRow("xavc long 50 progressive")
            << "50p" << "AVC50_1920_1080_H422P@L41" << xavclong50_1080p().internalName() << 1;
        QTest::newRow("xavc long 50 interlaced")
            << "50i" << "AVC50_1920_1080_H422P@L41" << xavclong50_1080i().internalName() << 3;
        QTest::newRow("hd hq at 23.98 is progressive")
            << "23.98" << "MPEG2HD35_1440_1080_MP@HL" << xdcam_hd_hq_420_vbr_1080p().internalName() << 1;
        QTest::newRow("ex hq 1080 interlaced")
            << "59.94i" << "MPEG2HD35_1920_1080_MP@HL" << xdcam_ex_hq_420_vbr_1080i().internalName() << 3;
        QTest::newRow("avc100 progressive")
            << "29.97p" << "AVC100CBG_1920_1080_H422IP@L42" << avc100_1080p().internalName() << 1;
        QTest::newRow("uhd long high") << "25p" << "AVC_3840_2160_HP@L52" << avc_long_high().internalName() << -1;
        QTest::newRow("f55 raw is progressive") << "25p" << "F55RAWSQ_4096_2160"
                                                << uncompressed_16_bit().internalName() << 1;
        // An empty encoding name means that the codec word must not be recognised. This word
        // differs from the accepted one above only in its level, so a match on the start of the
        // word would fail this row.
        QTest::newRow("uhd long high level 5.1 is unknown") << "25p" << "AVC_3840_2160_HP@L51" << QString() << -1;
        QTest::newRow("codec words are case-sensitive") << "50i" << "imx40" << QString() << -1;
    }

    // Only the XML is written. The MXF path is passed along but names no file, so the encoding has
    // to come from the metadata alone.
    void xdcamCodecs()
    {
        QFETCH(QString, fps);
        QFETCH(QString, codec);
        QFETCH(QString, encoding);
        QFETCH(int, dominance);
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        card.file(QStringLiteral("Clip/C0001M01.XML"),
                  nonRealTimeMeta(fps, codec, QStringLiteral("10203001"), QStringLiteral("false"), 2));
        // Has to exist before the read below, because the warning it is asked about is raised
        // during that read.
        MessageLog log;
        const Media::ClipInfo info =
            XDCam::readClipMetaData(card.path(QStringLiteral("Clip/C0001M01.XML")), card.path(QStringLiteral("Clip/C0001.MXF")));
        // An unknown codec still gives one video track, with an encoding that has no name. The
        // size is compared first because a failed QCOMPARE leaves the function, which keeps
        // first() from being called on an empty list.
        QCOMPARE(info.videoTracks.size(), 1);
        const Media::Encoding found = info.videoTracks.first().encoding();
        QCOMPARE(found.internalName(), encoding);
        // Checks both directions: an unknown word must be reported, and a known one must not be.
        QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("XDCAM: unsupported codec string:")), encoding.isEmpty());
        if (dominance >= 0)
            QCOMPARE(found.dominance().second, dominance);
        QCOMPARE(info.audioTracks.size(), 2);
    }

    // Each value on this card has one source: model and serial come from SYSPRO.XML, the disc name
    // from DISCMETA.XML, and the clip's own data from the M01 file beside it. The proxy and the
    // thumbnail are found by the clip's base name, C0001, in the Sub and Thmbnl folders.
    void xdcamClip()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        card.file(QStringLiteral("SYSPRO.XML"), "<SystemProfile><Device modelName=\"PDW-F800\" serialNo=\"1234\"/></SystemProfile>");
        card.file(QStringLiteral("DISCMETA.XML"), "<DiscMeta><UserDiscId value=\"DISC-7\"/></DiscMeta>");
        card.file(QStringLiteral("Clip/C0001.MXF"));
        card.file(QStringLiteral("Clip/C0001M01.XML"),
                  nonRealTimeMeta(QStringLiteral("59.94i"), QStringLiteral("MPEG2HD50CBR_1920_1080_422P@HL"),
                                  QStringLiteral("10203001"), QStringLiteral("false"), 4));
        card.file(QStringLiteral("Sub/C0001S01.MXF"));
        // Stops the test here if the picture could not be made, instead of letting it fail later
        // at the thumbnail comparison.
        QCOMPARE(card.media({{QStringLiteral("Thmbnl/C0001T01.jpg"),
                              TestSupport::MediaFixtures::video({"-frames:v", "1", "-f", "image2"})}})
                     .size(),
                 1);
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        QCOMPARE(structure->typeName(), QStringLiteral("XDCamStructure"));
        const Structure::Description description = structure->description();
        QCOMPARE(description.model, QStringLiteral("PDW-F800"));
        QCOMPARE(description.serial, QStringLiteral("1234"));
        QCOMPARE(description.disc, QStringLiteral("DISC-7"));
        QVERIFY(description.partialSearch);
        const QString clip = card.path(QStringLiteral("Clip/C0001.MXF"));
        QCOMPARE(structure->proxyFile(clip), card.path(QStringLiteral("Sub/C0001S01.MXF")));
        const Media::ClipInfo info = structure->readClipMetaData(clip);
        QCOMPARE(info.clipName.value_or(QString()), QStringLiteral("Shot one"));
        QCOMPARE(info.comment.value_or(QString()), QStringLiteral("Pier"));
        // The rate word 59.94i counts fields, so the frame rate is half of it, 30000/1001.
        QCOMPARE(info.rate, Media::FrameRate(30000, 1001, true));
        // The start is kept as a frame count, so the expected timecode, read in pairs from
        // 10203001, is converted at the clip's own rate before comparing.
        QCOMPARE(info.start, Media::Timecode(1, 30, 20, 10, info.rate).frames());
        QCOMPARE(info.duration, 300);
        QCOMPARE(info.videoTracks.first().encoding().internalName(),
                 Media::Encodings::xdcam_hd_422_cbr_1080i().internalName());
        QCOMPARE(info.audioTracks.size(), 4);
        // Track numbers count from 0 within the file, so the fourth track is 3. Its encoding is
        // 24-bit as well, although the XML describes a port for the first channel only.
        QCOMPARE(info.audioTracks.at(3).location().track, 3);
        QCOMPARE(info.audioTracks.at(3).encoding().internalName(), AudioEncoding::pcm24le().internalName());
        QCOMPARE(info.created, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
        QCOMPARE(info.thumbnail.size(), QSize(64, 48));
        // The key is the element name, a colon and the attribute name.
        QCOMPARE(structure->metaDataValue(clip, QStringLiteral("Title:usAscii"), QMetaType::QString).toString(),
                 QStringLiteral("Shot one"));
    }

    // A card's icon is decoded no larger than it is shown; one that declares
    // 20000 x 20000 pixels in 400 KB is refused before it is decoded.
    void oversizedIconsAreBounded_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("side");
        QTest::addColumn<QSize>("kept");
        for (const char *kind : {"p2", "xdcam", "gfcam"}) {
            // The refused picture is expected as QSize(0, 0) because a null image reports that
            // size. A default QSize() is -1 x -1 and would not compare equal.
            QTest::newRow(qPrintable(QStringLiteral("%1 declaring 20000").arg(kind))) << kind << 20000 << QSize(0, 0);
            QTest::newRow(qPrintable(QStringLiteral("%1 of 2000").arg(kind))) << kind << 2000 << QSize(512, 512);
        }
    }

    // At four bytes a pixel, 20000 x 20000 would take 1.6 GB, far past the 64 MB limit below, so
    // decoding it first and scaling it afterwards cannot pass. The 2000 x 2000 picture needs about
    // 16 MB and must come out reduced to 512 x 512.
    void oversizedIconsAreBounded()
    {
        QFETCH(QString, kind);
        QFETCH(int, side);
        QFETCH(QSize, kept);
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        QString clip;
        QString icon;
        if (kind == QLatin1String("p2")) {
            card.p2Clip(CardBuilder::P2Clip{QStringLiteral("0001AB"), QStringLiteral("G1")});
            clip = card.path(QStringLiteral("CONTENTS/VIDEO/0001AB.MXF"));
            icon = QStringLiteral("CONTENTS/ICON/0001AB.BMP");
        } else if (kind == QLatin1String("xdcam")) {
            card.file(QStringLiteral("SYSPRO.XML"), "<SystemProfile><Device modelName=\"PDW-F800\"/></SystemProfile>");
            card.file(QStringLiteral("DISCMETA.XML"), "<DiscMeta><UserDiscId value=\"DISC-7\"/></DiscMeta>");
            card.file(QStringLiteral("Clip/C0001.MXF"));
            card.file(QStringLiteral("Clip/C0001M01.XML"),
                      nonRealTimeMeta(QStringLiteral("25"), QStringLiteral("MPEG2HD50CBR_1920_1080_422P@HL"),
                                      QStringLiteral("10203001"), QStringLiteral("false"), 2));
            clip = card.path(QStringLiteral("Clip/C0001.MXF"));
            icon = QStringLiteral("Thmbnl/C0001T01.jpg");
        } else {
            // The last branch takes whatever kind is left, which is gfcam. A kind added to the
            // table needs a branch of its own, or it will be tested on this card.
            card.files({"BIN001/VIDEO/0012V.MXF", "BIN001/AUDIO/0012A1.MXF"});
            card.file(QStringLiteral("BIN001/CLIPINF/CLIP0012.XML"),
                      "<ClipInfo><Title>Arrival</Title><Model>GFCAM HDS-V10</Model><FrameRate>25</FrameRate>"
                      "<VideoCodec>MPEG-2</VideoCodec><Bitrate>50</Bitrate><DisplaySize>1920x1080</DisplaySize>"
                      "<GOPStructure>LONG</GOPStructure><StartTC>12:00:00:00</StartTC><ClipDuration>120</ClipDuration>"
                      "<Channels>1</Channels><AudioCodec>PCM</AudioCodec><BitsPerSample>16</BitsPerSample>"
                      "<SamplesPerSec>48000</SamplesPerSec></ClipInfo>");
            clip = card.path(QStringLiteral("BIN001/VIDEO/0012V.MXF"));
            icon = QStringLiteral("BIN001/PIC/0012TYPC.BMP");
        }
        // The card's file name says BMP or JPEG; the reader goes by the bytes.
        card.file(icon, TestSupport::oversizedPng(side, side));
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        QVERIFY(structure);
        MessageLog log;
        // Restarted only now, after the picture has been made and the card recognised, so that the
        // memory those steps used does not count towards the read.
        const qint64 before = TestSupport::PeakMemory::restart();
        QElapsedTimer timer;
        timer.start();
        const Media::ClipInfo info = structure->readClipMetaData(clip);
        const qint64 grown = TestSupport::PeakMemory::peak() - before;
        QCOMPARE(info.thumbnail.size(), kept);
        QVERIFY2(grown < 64 * 1024 * 1024, qPrintable(QString::number(grown)));
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        // An empty thumbnail alone could also mean that the icon was not found. The message proves
        // that it was found and refused for its size.
        if (kept.isEmpty())
            QVERIFY(log.contains(QtWarningMsg, "Util::readPicture: refusing a picture of 20000 x 20000"));
    }

    // The media profile groups files into clips; a uri naming a path is no clip file.
    void xdcamExRelatedLists()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        card.file(QStringLiteral("BPAV/MEDIAPRO.XML"), mediaProfile);
        for (const char *name : {"800_0001_01", "800_0002_01", "800_0003_01"}) {
            card.file(QStringLiteral("BPAV/CLPR/%1/%1.MP4").arg(QLatin1String(name)));
            card.file(QStringLiteral("BPAV/CLPR/%1/%1M01.XML").arg(QLatin1String(name)),
                      nonRealTimeMeta(QStringLiteral("25p"), QStringLiteral("MPEG2HD35_1920_1080_MP@HL"),
                                      QStringLiteral("00000010"), QStringLiteral("false"), 2));
        }
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        QCOMPARE(structure->typeName(), QStringLiteral("XDCamEXStructure"));
        QCOMPARE(structure->description().model, QStringLiteral("PMW-EX1"));
        // The cast is unchecked. The typeName comparison above guards it, as the test ends there
        // if another structure was chosen.
        const auto *ex = static_cast<XDCamEXStructure *>(structure.data());
        // The edit list's group comes first, then the ungrouped clips in the order of the profile.
        QCOMPARE(ex->relatedLists(),
                 QList<QStringList>({{"800_0002_01.MP4", "800_0003_01.MP4"}, {"800_0001_01.MP4"}, {"outside.MP4"}}));
        // Only the uri's last name counts, so the clip it names is on the card.
        QVERIFY(Structure::liesInside(ex->videoLocationForName(QStringLiteral("outside.MP4")).path(), card.root()));
        MessageLog bad;
        // A backslash is tested as well as the slash, so that neither separator can be used to
        // lead out of the clip folder.
        QVERIFY(ex->videoLocationForName(QStringLiteral("..\\x.MP4")).isNull());
        // Counts the assets by type. The profile gives three groups but only two assets are
        // expected, one spanned for clips 0002 and 0003 and one single for 0001, because
        // outside.MP4 has no file on the card.
        int spanned = 0;
        int single = 0;
        for (const StructureAssetPtr &asset : Structure::assets(structure)) {
            spanned += bool(asset.dynamicCast<SpannedClipStructureAsset>());
            single += bool(asset.dynamicCast<SingleClipStructureAsset>());
        }
        QCOMPARE(spanned, 1);
        QCOMPARE(single, 1);
        QCOMPARE(structure->userClipName(card.path(QStringLiteral("BPAV/CLPR/800_0001_01/800_0001_01.MP4"))),
                 QStringLiteral("Shot one"));
        // The stored form keeps the groups, so a rebuilt card does not read the profile again.
        QFile::remove(card.path(QStringLiteral("BPAV/MEDIAPRO.XML")));
        // The profile is already gone from the disk, so equal lists can only have come from the
        // JSON.
        const StructurePtr rebuilt = DeviceType::structureFromJson(structure->toJson());
        QCOMPARE(static_cast<XDCamEXStructure *>(rebuilt.data())->relatedLists(), ex->relatedLists());
    }

    // A card of many clips finds each clip's group by its name, not by a walk
    // over every group: a listing asks once for each of its clips.
    void xdcamExCardOfManyClipsFindsEachGroupAtOnce()
    {
        constexpr int clips = 80000;
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        // Gives each number its own name in the card's pattern: 7 becomes 100_0007_01.MP4 and
        // 79999 becomes 107_9999_01.MP4. The loops below and the look-ups must use the same
        // numbering, since n also forms the umid.
        auto name = [](int n) { return QStringLiteral("%1_%2_01.MP4").arg(100 + n / 10000).arg(n % 10000, 4, 10, QLatin1Char('0')); };
        QByteArray profile = "<MediaProfile><Properties><System systemKind=\"PMW-EX1\"/></Properties><Contents>";
        for (int n = 0; n < clips; ++n)
            profile += QStringLiteral("<Material uri=\"./CLPR/%1/%1.MP4\" type=\"MP4\" umid=\"U%2\"/>")
                           .arg(name(n).chopped(4)).arg(n).toUtf8();
        // Every second pair of clips spans one recording.
        for (int n = 0; n + 1 < clips; n += 4)
            profile += QStringLiteral("<Material uri=\"e%1.SMI\" type=\"PD-EDL\" umid=\"E%1\">"
                                      "<Component uri=\"a\" umid=\"U%1\"/><Component uri=\"b\" umid=\"U%2\"/></Material>")
                           .arg(n).arg(n + 1).toUtf8();
        profile += "</Contents></MediaProfile>";
        card.file(QStringLiteral("BPAV/MEDIAPRO.XML"), profile);
        // One real clip file is enough for the card to be recognised. The other 79999 exist only
        // in the profile, which keeps the set-up short.
        card.file(QStringLiteral("BPAV/CLPR/100_0000_01/100_0000_01.MP4"));
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        QCOMPARE(structure->typeName(), QStringLiteral("XDCamEXStructure"));
        const auto *ex = static_cast<XDCamEXStructure *>(structure.data());
        // 20000 pairs and 40000 single clips make 60000 groups, that is 80000 less one for each
        // pair. The components' uris, a and b, match no clip, so the pairs can only have been
        // joined by umid.
        QCOMPARE(ex->relatedLists().size(), clips - clips / 4);
        // The thread's processor time: on a busy machine the wall clock of
        // these look-ups came within 4x of the bound.
        const TestSupport::ThreadCpuTimer timer;
        int spanned = 0;
        for (int n = 0; n < clips; ++n) {
            const StructureAssetPtr asset = ex->assetForLocation(ex->videoLocationForName(name(n)));
            const bool isSpanned = bool(asset.dynamicCast<SpannedClipStructureAsset>());
            // Pairs start at multiples of four: clips 4 and 5 are spanned, 6 and 7 are single.
            // Checking each clip shows that the look-up finds the right group and not just some
            // group.
            QCOMPARE(isSpanned, n % 4 < 2);
            spanned += isSpanned;
        }
        QCOMPARE(spanned, clips / 2);
        // A walk over every group for each clip took about 35 s here; found by
        // name they take a fraction of a second.
        const qint64 took = timer.elapsed();
        qInfo() << "the look-ups took" << took << "ms of processor time";
        // The bound allows about 0.06 ms for each of the 80000 clips, well above what a look-up by
        // name needs and well below the walk's 35 s.
        QVERIFY2(took < 5000, qPrintable(QString::number(took)));
    }

    // The clip number 0012 ties the video, audio, proxy and CLIPINF files together, each in its
    // own folder under BIN001.
    void gfcamClip()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        // The audio files are listed out of order and 0013A1 belongs to another clip, so the track
        // list checked at the end has to be both sorted and filtered.
        card.files({"BIN001/VIDEO/0012V.MXF", "BIN001/AUDIO/0012A2.MXF", "BIN001/AUDIO/0012A1.MXF",
                    "BIN001/AUDIO/0013A1.MXF", "BIN001/PROXY/0012P.MP4"});
        card.file(QStringLiteral("BIN001/CLIPINF/CLIP0012.XML"),
                  "<ClipInfo><Title>Arrival</Title><Model>GFCAM HDS-V10</Model><SerialNo.>77</SerialNo.>"
                  "<FrameRate>59.94i</FrameRate><DropFrame>TRUE</DropFrame><VideoCodec>MPEG-2</VideoCodec>"
                  "<Bitrate>50</Bitrate><DisplaySize>1920x1080</DisplaySize><GOPStructure>LONG</GOPStructure>"
                  "<StartTC>12:00:00:00</StartTC><ClipDuration>120</ClipDuration><Channels>4</Channels>"
                  "<AudioCodec>PCM</AudioCodec><BitsPerSample>16</BitsPerSample><SamplesPerSec>48000</SamplesPerSec></ClipInfo>");
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        QCOMPARE(structure->typeName(), QStringLiteral("GFCAMStructure"));
        QCOMPARE(structure->description().model, QStringLiteral("GFCAM HDS-V10"));
        QCOMPARE(structure->description().serial, QStringLiteral("77"));
        const QString clip = card.path(QStringLiteral("BIN001/VIDEO/0012V.MXF"));
        QCOMPARE(structure->proxyFile(clip), card.path(QStringLiteral("BIN001/PROXY/0012P.MP4")));
        const Media::ClipInfo info = structure->readClipMetaData(clip);
        QCOMPARE(info.clipName.value_or(QString()), QStringLiteral("Arrival"));
        QCOMPARE(info.rate, Media::FrameRate(30000, 1001, true));
        // No single word names the encoding here. It follows from codec, bit rate, picture size,
        // GOP structure and the scan letter of the rate taken together.
        QCOMPARE(info.videoTracks.first().encoding().internalName(),
                 Media::Encodings::xdcam_hd_422_cbr_1080i().internalName());
        QStringList files;
        for (const Media::AudioTrackInfo &track : info.audioTracks)
            files.append(QFileInfo(track.location().url.toLocalFile()).fileName());
        // The XML declares four channels but the clip has two audio files. Those come first, in
        // order, and the remaining two tracks point to the video file.
        QCOMPARE(files, QStringList({"0012A1.MXF", "0012A2.MXF", "0012V.MXF", "0012V.MXF"}));
    }

    void goProVersionFile_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QString>("format");
        QTest::newRow("hero2") << QByteArray("{\"camera type\":\"HD2\"}") << "GoPro HD HERO2";
        QTest::newRow("hero3") << QByteArray("{\"camera type\":\"HERO3 Black\"}") << "GoPro HERO3 Black";
        // JSON cut off after the key: the format falls back to the plain name, just as it does
        // when there is no file.
        QTest::newRow("broken") << QByteArray("{\"camera type\":") << "GoPro";
        QTest::newRow("none") << QByteArray() << "GoPro";
    }

    void goProVersionFile()
    {
        QFETCH(QByteArray, version);
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        card.files({"DCIM/100GOPRO/GOPR0001.MP4"});
        // An empty value stands for a card without the file, so nothing is written. An empty file
        // would be a different case.
        if (!version.isEmpty())
            card.file(QStringLiteral("MISC/version.txt"), version);
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        // QTEST compares with the named column of the current row, which is why format is not
        // fetched above.
        QTEST(structure->description().format, "format");
    }

    // The metadata file is found by going from the CLIP folder to its neighbour INFO and swapping
    // the extension.
    void jvcInfoFile()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        card.files({"private/JVC/CQAV/CLIP/CLIP0001.MOV", "private/JVC/CQAV/INFO/CLIP0001.XML"});
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        QCOMPARE(structure->metaDataFile(card.path(QStringLiteral("private/JVC/CQAV/CLIP/CLIP0001.MOV"))),
                 card.path(QStringLiteral("private/JVC/CQAV/INFO/CLIP0001.XML")));
        MessageLog log;
        // This path has no CLIP folder above it, so there is no INFO folder to go to. The answer
        // is an empty path and a warning.
        QCOMPARE(structure->metaDataFile(card.path(QStringLiteral("private/other.MOV"))), QString());
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("didn't find info dir")));
    }
};

// Starts a QCoreApplication, so the tests run without a display, and code reached from here cannot
// rely on QPixmap, which needs a QGuiApplication. The moc output is included below because the
// Q_OBJECT class is declared in a source file, not a header.
QTEST_GUILESS_MAIN(TestCardMetaData)
#include "tst_cardmetadata.moc"
