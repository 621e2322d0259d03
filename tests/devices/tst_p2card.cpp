/*
 * Writes P2 cards into temporary folders, opens them through DeviceType::structureFor or Device,
 * and compares the clips, metadata and log messages that come back with what was written.
 * CardBuilder supplies the essence files and clip XML; a test then changes, cuts or removes single
 * files to set up its case. clipFiles turns a structure into plain lists of file names, so a test
 * can check grouping and order with one comparison. A MessageLog is created before the card is
 * opened wherever a warning is part of the expected result. The tests share no state, since each
 * builds its own card.
 */
#include "devices/device.h"
#include "devices/devicetype.h"
#include "devices/p2spannedstructure.h"
#include "devices/p2structure.h"
#include "devices/structureasset.h"
#include "media/encodings.h"
#include "media/timecode.h"
#include "support/cardbuilder.h"
#include "support/deepnesting.h"
#include "support/messagelog.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::CardBuilder;
using TestSupport::MessageLog;
using P2Clip = CardBuilder::P2Clip;

namespace {

// Keeps the order of the locations, because the tests compare the order of the files as well as
// their names.
QStringList fileNames(const QList<StructureLocation> &locations)
{
    QStringList names;
    for (const StructureLocation &location : locations)
        names.append(location.fileInfo().fileName());
    return names;
}

//! The clips of a structure, each as the names of all its files.
QList<QStringList> clipFiles(const StructurePtr &structure)
{
    QList<QStringList> clips;
    for (const StructureAssetPtr &asset : Structure::assets(structure)) {
        // Assets that stand for a single file are left out, so the size of the result is the
        // number of clips.
        if (!asset.dynamicCast<SingleFileStructureAsset>())
            clips.append(fileNames(asset->allLocations()));
    }
    return clips;
}

//! Three clips of one recording, linked by Top, Previous and Next.
void writeRecording(const CardBuilder &card, const QStringList &names, const QStringList &ids, int total, int first = 0)
{
    // The names and ids passed in have to follow the pattern 000nAA and Gn, because the links
    // below are computed from the position and not taken from the lists. The pattern has room for
    // one digit, so it holds for up to nine clips.
    for (int i = 0; i < names.size(); ++i) {
        P2Clip clip{names.at(i), ids.at(i)};
        // Every clip names the first clip of the recording as its top, the first clip itself
        // included.
        clip.topName = QStringLiteral("0001AA");
        clip.topId = QStringLiteral("G1");
        // Zero-based position in the whole recording, while clip names count from one. With total
        // 3 and first 0, the second clip has index 1: its previous clip is 0001AA with G1 and its
        // next is 0003AA with G3.
        const int index = first + i;
        if (index > 0) {
            clip.previousName = QStringLiteral("000%1AA").arg(index);
            clip.previousId = QStringLiteral("G%1").arg(index);
        }
        // The limit is the length of the recording, not of the list. With two names and a total of
        // 3, the second clip still links to 0003AA, which is how a recording that continues on
        // another card is written.
        if (index + 1 < total) {
            clip.nextName = QStringLiteral("000%1AA").arg(index + 2);
            clip.nextId = QStringLiteral("G%1").arg(index + 2);
        }
        card.p2Clip(clip);
    }
}

} // namespace

// Qt Test runs each private slot as a test and calls a slot of the same name ending in _data first
// to get its rows. A failed QCOMPARE or QVERIFY returns from the slot at once, so later checks may
// rely on earlier ones, such as a size check before first().
class TestP2Card : public QObject
{
    Q_OBJECT

private slots:
    // A recording over three clips is one clip, its audio in channel order.
    void recordingIsOneClip()
    {
        // Declared before the card and the structure and therefore destroyed after them, so the
        // folder exists as long as anything here refers to it.
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        writeRecording(card, {"0001AA", "0002AA", "0003AA"}, {"G1", "G2", "G3"}, 3);
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        QCOMPARE(structure->typeName(), QStringLiteral("P2Structure"));
        const QList<QStringList> clips = clipFiles(structure);
        QCOMPARE(clips.size(), 1);
        // The clips follow one another in link order, and within each the video file comes before
        // its audio files. The builder gives a clip two audio channels unless told otherwise,
        // which makes three files per clip and nine in all.
        QCOMPARE(clips.first(), QStringList({"0001AA.MXF", "0001AA00.MXF", "0001AA01.MXF", "0002AA.MXF", "0002AA00.MXF",
                                             "0002AA01.MXF", "0003AA.MXF", "0003AA00.MXF", "0003AA01.MXF"}));
        const Structure::Description description = structure->description();
        QCOMPARE(description.model, QStringLiteral("AJ-PX270"));
        QCOMPARE(description.cardCount, 1);
    }

    void clipMetaData()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        P2Clip clip{QStringLiteral("0001AB"), QStringLiteral("G1")};
        clip.audioChannels = 4;
        clip.userClipName = QStringLiteral("Harbour interview");
        clip.startTimecode = QStringLiteral("01:02:03:04");
        card.p2Clip(clip);
        // A channel missing on the card does not hide those after it.
        QFile::remove(card.path(QStringLiteral("CONTENTS/AUDIO/0001AB01.MXF")));
        // The icon has the clip's name and the extension BMP. Checking the size ends the test here
        // if the picture is not delivered, instead of later with a puzzling thumbnail size.
        QCOMPARE(card.media({{QStringLiteral("CONTENTS/ICON/0001AB.BMP"),
                              TestSupport::MediaFixtures::video({"-frames:v", "1", "-f", "image2", "-c:v", "bmp"})}})
                     .size(),
                 1);
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        const QString video = card.path(QStringLiteral("CONTENTS/VIDEO/0001AB.MXF"));
        const Media::ClipInfo info = structure->readClipMetaData(video);
        QCOMPARE(info.clipName.value_or(QString()), QStringLiteral("Harbour interview"));
        QCOMPARE(info.rate, Media::FrameRate(25, 1, false));
        // At 25 frames per second, 01:02:03:04 is 3723 seconds times 25 plus 4, which is frame
        // 93079.
        QCOMPARE(info.start, Media::Timecode(1, 2, 3, 4, info.rate).frames());
        QCOMPARE(info.duration, 50);
        QCOMPARE(info.created, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
        QCOMPARE(info.thumbnail.size(), QSize(64, 48));
        QCOMPARE(info.videoTracks.size(), 1);
        QCOMPARE(info.videoTracks.first().encoding().internalName(),
                 Media::Encodings::dv50_pal().internalName());
        // The track count follows the clip XML, so it stays at four although one channel file was
        // removed.
        QCOMPARE(info.audioTracks.size(), 4);
        QStringList audio;
        for (const Media::AudioTrackInfo &track : info.audioTracks) {
            audio.append(QFileInfo(track.location().url.toLocalFile()).fileName());
            QCOMPARE(track.sampleRate(), 48000);
            QCOMPARE(track.channelCount(), 1);
        }
        // The removed channel keeps its place in the list, and its track points to the video file
        // instead. Channels 02 and 03 therefore stay third and fourth.
        QCOMPARE(audio, QStringList({"0001AB00.MXF", "0001AB.MXF", "0001AB02.MXF", "0001AB03.MXF"}));
        QCOMPARE(structure->userClipName(video), QStringLiteral("Harbour interview"));
        // In contrast to the tracks, audioFiles lists just the files that exist, so three remain
        // of four. The static_cast is not checked at run time and relies on the card having opened
        // as a P2Structure.
        QCOMPARE(static_cast<P2Structure *>(structure.data())->audioFiles(video).size(), 3);
        QCOMPARE(int(*structure->metaDataImportFormat()), 16);
    }

    // The card's codec words, classes and frame-rate words map to one encoding,
    // its drop-frame flag to the rate and its sample size to the audio encoding.
    void codecTable_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("codecClass");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("dropFlag"); // "absent" leaves the attribute out
        QTest::addColumn<QString>("bits");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<bool>("knownAudio");
        using namespace Media::Encodings;
        QTest::newRow("AVC-I 100 interlaced") << "AVC-I_1080/59.94i" << "100" << "59.94i" << "false" << "16"
                                              << avc100_1080i().internalName() << false << true;
        QTest::newRow("AVC-I 100 at 23.98") << "AVC-I_1080/23.98p" << "100" << "23.98" << "false" << "24"
                                            << avc100_1080p().internalName() << false << true;
        QTest::newRow("AVC-I 100 at 25p") << "AVC-I_1080/25p" << "100" << "25p" << "false" << "16"
                                          << avc100_1080p().internalName() << false << true;
        QTest::newRow("AVC-I 100 720") << "AVC-I_720/50p" << "100" << "50p" << "false" << "16"
                                       << avc100_720p().internalName() << false << true;
        // The rate word says interlaced, yet the 720 line format decides and the progressive
        // encoding is expected.
        QTest::newRow("AVC-I 50 720 whatever the rate") << "AVC-I_720/59.94i" << "50" << "59.94i" << "false" << "16"
                                                        << avc50_720p().internalName() << false << true;
        QTest::newRow("AVC-I 50 progressive") << "AVC-I_1080/25p" << "50" << "25p" << "false" << "16"
                                              << avc50_1080p().internalName() << false << true;
        QTest::newRow("AVC-I 50 interlaced") << "AVC-I_1080/50i" << "50" << "50i" << "false" << "16"
                                             << avc50_1080i().internalName() << false << true;
        // DV50 has no line format in its codec word, so the rate word selects between PAL and
        // NTSC: 25p and 50i give PAL, 29.97p and 59.94i give NTSC.
        QTest::newRow("DV50 at 25p") << "DV50_422" << "" << "25p" << "false" << "16" << dv50_pal().internalName()
                                     << false << true;
        QTest::newRow("DV50 at 50i") << "DV50_422" << "" << "50i" << "false" << "16" << dv50_pal().internalName()
                                     << false << true;
        QTest::newRow("DV50 at 29.97p") << "DV50_422" << "" << "29.97p" << "false" << "16"
                                        << dv50_ntsc().internalName() << false << true;
        QTest::newRow("DV50 at 59.94i") << "DV50_422" << "" << "59.94i" << "false" << "16"
                                        << dv50_ntsc().internalName() << false << true;
        QTest::newRow("DV25 4:2:0 is consumer PAL") << "DV25_420" << "" << "50i" << "false" << "16"
                                                    << dv25_pal_consumer().internalName() << false << true;
        // The flag is written in capitals here and must still be read as false.
        QTest::newRow("DV25 4:1:1") << "DV25_411" << "" << "59.94i" << "FALSE" << "16" << dv25_ntsc().internalName()
                                    << false << true;
        QTest::newRow("DVCPRO HD 720/50p") << "DV100_720/50p" << "" << "50p" << "false" << "16"
                                           << dv100_pal_720p().internalName() << false << true;
        // A missing attribute counts as drop frame, so just an explicit false gives a non-drop
        // rate.
        QTest::newRow("no drop flag is drop frame") << "DV100_1080/59.94i" << "" << "59.94i" << "absent" << "16"
                                                    << dv100_ntsc_1080i().internalName() << true << true;
        QTest::newRow("drop flag true") << "DV100_720/59.94p" << "" << "59.94p" << "true" << "16"
                                        << dv100_ntsc_720p().internalName() << true << true;
        // The codec word is a known one and the class alone is not, which must give the default
        // encoding rather than a near match.
        QTest::newRow("unknown class") << "AVC-I_1080/50i" << "200" << "50i" << "false" << "16"
                                       << Media::Encoding().internalName() << false << true;
        // An unknown sample size affects the audio encoding alone; the video encoding is still
        // recognised.
        QTest::newRow("unknown sample size") << "DV100_1080/50i" << "" << "50i" << "false" << "20"
                                             << dv100_pal_1080i().internalName() << false << false;
    }

    void codecTable()
    {
        QFETCH(QString, codec);
        QFETCH(QString, codecClass);
        QFETCH(QString, rate);
        QFETCH(QString, dropFlag);
        QFETCH(QString, bits);
        QFETCH(QString, encoding);
        QFETCH(bool, drop);
        QFETCH(bool, knownAudio);
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        P2Clip clip{QStringLiteral("0001AB"), QStringLiteral("G1")};
        clip.codec = codec;
        clip.frameRate = rate;
        // Writes the essence files together with an XML, which is replaced further down by the
        // adjusted one.
        card.p2Clip(clip);
        QString xml = QString::fromUtf8(CardBuilder::p2ClipXml(clip));
        // These replacements depend on the exact text the builder writes. Where the text is not
        // found, replace changes nothing and the row would run with the builder's value.
        xml.replace(QStringLiteral("Class=\"\""), QStringLiteral("Class=\"%1\"").arg(codecClass));
        // The search text includes the leading space, so for "absent" the whole attribute
        // disappears and the element stays well formed.
        xml.replace(QStringLiteral(" DropFrameFlag=\"false\""),
                    dropFlag == QLatin1String("absent") ? QString() : QStringLiteral(" DropFrameFlag=\"%1\"").arg(dropFlag));
        // Replaces every occurrence, so all audio tracks of the clip get the same sample size. The
        // closing bracket makes sure that the whole value is matched.
        xml.replace(QStringLiteral("<BitsPerSample>16<"), QStringLiteral("<BitsPerSample>%1<").arg(bits));
        card.file(QStringLiteral("CONTENTS/CLIP/0001AB.XML"), xml.toUtf8());
        MessageLog log;
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        const Media::ClipInfo info = structure->readClipMetaData(card.path(QStringLiteral("CONTENTS/VIDEO/0001AB.MXF")));
        QCOMPARE(info.videoTracks.size(), 1);
        QCOMPARE(info.videoTracks.first().encoding().internalName(), encoding);
        QCOMPARE(info.rate.isDropFrame(), drop);
        // Checks both directions: the warning has to appear for an unsupported codec and must not
        // appear for a supported one.
        QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("P2: unsupported codec string:")),
                 encoding == Media::Encoding().internalName());
        // A track with an unknown encoding is kept in the list, with its sample rate intact.
        QCOMPARE(info.audioTracks.size(), 2);
        for (const Media::AudioTrackInfo &track : info.audioTracks) {
            QCOMPARE(track.sampleRate(), 48000);
            QCOMPARE(track.encoding() == AudioEncoding::unknown(), !knownAudio);
        }
        QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("P2: unsupported audio encoding string:")), !knownAudio);
    }

    // The start timecode of the clip XML counts as many frames as the
    // timecode ffprobe reads from essence written with the same timecode.
    void startTimecodeAgainstEssence_data()
    {
        QTest::addColumn<QString>("timecode");
        QTest::newRow("midnight") << "00:00:00:00";
        QTest::newRow("morning") << "10:11:12:13";
        // The largest value of a day at 25 frames per second: 86399 seconds times 25 plus 24 gives
        // frame 2159999.
        QTest::newRow("last frame of the day") << "23:59:59:24";
    }

    void startTimecodeAgainstEssence()
    {
        QFETCH(QString, timecode);
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        P2Clip clip{QStringLiteral("0001AB"), QStringLiteral("G1")};
        clip.startTimecode = timecode;
        clip.frameRate = QStringLiteral("25p");
        clip.audioChannels = 0;
        card.p2Clip(clip);
        const QString video = card.path(QStringLiteral("CONTENTS/VIDEO/0001AB.MXF"));
        // The builder's video file gives way to real MXF essence under the same name. The check
        // also proves that the path is the one the builder used.
        QVERIFY(QFile::remove(video));
        QCOMPARE(card.media({{QStringLiteral("CONTENTS/VIDEO/0001AB.MXF"),
                              TestSupport::MediaFixtures::video({"-c:v", "mpeg2video", "-timecode", timecode, "-f", "mxf"})}})
                     .size(),
                 1);
        QProcess ffprobe;
        // The output options drop the section wrapper and the key, so ffprobe prints the bare
        // timecode. The program has to be found on the search path; if it does not start,
        // waitForFinished returns false and the test fails.
        ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format_tags=timecode", "-of",
                                                  "default=nw=1:nk=1", video});
        QVERIFY(ffprobe.waitForFinished(30000));
        const QStringList fields = QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed().split(QLatin1Char(':'));
        // Empty output splits into one field, so essence without a timecode fails here before the
        // fields are indexed.
        QCOMPARE(fields.size(), 4);
        // For 10:11:12:13 this gives 611 minutes, then 36672 seconds, then 916800 frames plus 13,
        // which is 916813.
        const int frames = ((fields[0].toInt() * 60 + fields[1].toInt()) * 60 + fields[2].toInt()) * 25 + fields[3].toInt();
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        QCOMPARE(structure->readClipMetaData(video).start, frames);
    }

    void missingStartTimecodeStaysUnknown()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        P2Clip clip{QStringLiteral("0001AB"), QStringLiteral("G1")};
        clip.startTimecode.clear();
        card.p2Clip(clip);
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        // Unknown is -1 and not 0, because 0 is a real start: that of a clip beginning at
        // midnight.
        QCOMPARE(structure->readClipMetaData(card.path(QStringLiteral("CONTENTS/VIDEO/0001AB.MXF"))).start, -1);
    }

    // A thumbnail format naming a path is refused: the icon stays on the card.
    void iconPathStaysOnTheCard_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "BMP" << true;
        // Put after "CONTENTS/ICON/0001AB.", the first step up cancels the file name, the next two
        // leave ICON and CONTENTS, and the fourth leaves the card's root.
        QTest::newRow("climbing") << "BMP/../../../../outside" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        // Contains no path separator; nine letters are refused for their length alone.
        QTest::newRow("too long") << "ABCDEFGHI" << false;
    }

    void iconPathStaysOnTheCard()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        // The card sits one level below the temporary folder, so a path climbing out of its root
        // would end inside that folder.
        const CardBuilder card(dir.filePath(QStringLiteral("CARD")));
        P2Clip clip{QStringLiteral("0001AB"), QStringLiteral("G1")};
        clip.thumbnailFormat = format;
        card.p2Clip(clip);
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        const auto *p2 = static_cast<P2Structure *>(structure.data());
        const QString video = card.path(QStringLiteral("CONTENTS/VIDEO/0001AB.MXF"));
        const QString icon = p2->iconFile(video, format);
        // QTEST compares with the row's "accepted" column; an empty path is how iconFile reports a
        // refusal.
        QTEST(!icon.isEmpty(), "accepted");
        // cleanPath resolves any ".." in the text first, so the comparison is made with the place
        // the path really leads to.
        if (!icon.isEmpty())
            QVERIFY(Structure::liesInside(QDir::cleanPath(icon), card.root()));
        // Reading the whole clip has to cope with the same format too; the result is not compared.
        structure->readClipMetaData(video);
    }

    // Links that lead back to a clip already passed end the walk.
    void loopingLinksEnd()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        // Each of the two clips names the other as both next and previous, so neither direction
        // has an end and no clip is a natural start.
        P2Clip a{QStringLiteral("0001AA"), QStringLiteral("G1")};
        a.nextName = QStringLiteral("0002AA");
        a.nextId = QStringLiteral("G2");
        a.previousName = QStringLiteral("0002AA");
        a.previousId = QStringLiteral("G2");
        P2Clip b{QStringLiteral("0002AA"), QStringLiteral("G2")};
        b.nextName = QStringLiteral("0001AA");
        b.nextId = QStringLiteral("G1");
        b.previousName = QStringLiteral("0001AA");
        b.previousId = QStringLiteral("G1");
        card.p2Clip(a);
        card.p2Clip(b);
        MessageLog log;
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        const QList<QStringList> clips = clipFiles(structure);
        QCOMPARE(clips.size(), 1);
        // Two clips of three files each: every file is listed once, however often the links lead
        // past it.
        QCOMPARE(clips.first().size(), 6);
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("form a loop")));
    }

    // A clip XML that does not parse is reported and the clip stays a clip of its own.
    void malformedClipXml()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        card.p2Clip({QStringLiteral("0001AA"), QStringLiteral("G1")});
        const QByteArray xml = CardBuilder::p2ClipXml({QStringLiteral("0002AA"), QStringLiteral("G2")});
        card.p2Clip({QStringLiteral("0002AA"), QStringLiteral("G2")});
        // The tag is 13 characters long, so the cut falls 7 bytes behind it and leaves the opened
        // elements unclosed. Just the XML is replaced; the essence files of the clip stay on the
        // card.
        card.file(QStringLiteral("CONTENTS/CLIP/0002AA.XML"), xml.left(xml.indexOf("<EssenceList>") + 20));
        MessageLog log;
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        QVERIFY(structure->isValid());
        const QList<QStringList> clips = clipFiles(structure);
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("XML error")));
        QVERIFY(clips.contains(QStringList({"0001AA.MXF", "0001AA00.MXF", "0001AA01.MXF"})));
        const Media::ClipInfo info = structure->readClipMetaData(card.path(QStringLiteral("CONTENTS/VIDEO/0002AA.MXF")));
        // The start may be unknown or a frame count, depending on what was read before the cut;
        // other negative values fail.
        QVERIFY(info.start == -1 || info.start >= 0);
    }

    // A clip XML nested deeper than any camera writes one is refused with a
    // warning, as the card is opened, on a thread of the smallest stack: the
    // clip is no clip, the card and its other clips are read as before.
    void deepClipXmlIsRefused()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        card.p2Clip({QStringLiteral("0001AA"), QStringLiteral("G1")});
        card.p2Clip({QStringLiteral("0002AA"), QStringLiteral("G2")});
        QByteArray xml = CardBuilder::p2ClipXml({QStringLiteral("0001AA"), QStringLiteral("G1")});
        // The nesting goes in just before the closing tag, so the document stays well formed and
        // depth is the one reason to refuse it. 50000 levels are far beyond the limit of 256 named
        // in the warning.
        xml.insert(xml.indexOf("</ClipMetadata>"), TestSupport::nestedXml(50000));
        card.file(QStringLiteral("CONTENTS/CLIP/0001AA.XML"), xml);
        MessageLog log;
        // Carries the results out of the lambda. QCOMPARE returns without a value when it fails,
        // so it cannot be used inside a lambda that returns a result, and the comparisons follow
        // afterwards.
        struct Opened
        {
            QString type;
            QList<QStringList> clips;
            QString model;
            bool deepClipRead;
        };
        const Opened opened = TestSupport::onThreadStack([&] {
            const Device device(QDir(card.root()));
            const Media::ClipInfo deep =
                device.structure()->readClipMetaData(card.path(QStringLiteral("CONTENTS/VIDEO/0001AA.MXF")));
            return Opened{device.structure()->typeName(), clipFiles(device.structure()), device.description().model,
                          deep.rate.isValid()};
        });
        QCOMPARE(opened.type, QStringLiteral("P2Structure"));
        // The refused clip is missing altogether, although its essence files are still on the
        // card.
        QCOMPARE(opened.clips, QList<QStringList>({{"0002AA.MXF", "0002AA00.MXF", "0002AA01.MXF"}}));
        QVERIFY(!opened.deepClipRead);
        QVERIFY2(log.contains(QtWarningMsg, QStringList({"DeviceXML: refused", "0001AA.XML", "nested deeper than 256"})),
                 qPrintable(log.texts(QtWarningMsg).join("\n")));
    }

    // The cache reads a clip XML again when the camera rewrote it.
    void changedClipXmlIsReadAgain()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        card.p2Clip({QStringLiteral("0001AA"), QStringLiteral("G1")});
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        auto *p2 = static_cast<P2Structure *>(structure.data());
        const P2Structure::Clip clip(QStringLiteral("0001AA"), card.root(), structure);
        // This first read fills the cache with the two-channel XML; without it the second read
        // would prove nothing.
        QCOMPARE(P2Structure::audioChannelCount(p2->clipXml(clip)), 2);
        P2Clip longer{QStringLiteral("0001AA"), QStringLiteral("G1")};
        longer.audioChannels = 8;
        // Rewrites the XML alone. The structure and the clip object stay the same, so the 8 below
        // can come only from reading the file again.
        card.file(QStringLiteral("CONTENTS/CLIP/0001AA.XML"), CardBuilder::p2ClipXml(longer));
        QCOMPARE(P2Structure::audioChannelCount(p2->clipXml(clip)), 8);
    }

    // Two cards of one recording become one clip, and part again when one goes.
    void recordingAcrossCards()
    {
        QTemporaryDir dir;
        const CardBuilder first(dir.filePath(QStringLiteral("CARD")));
        const CardBuilder second(dir.filePath(QStringLiteral("CARD2")));
        // Two clips of a recording of three, so 0002AA links to a next clip that is not on this
        // card.
        writeRecording(first, {"0001AA", "0002AA"}, {"G1", "G2"}, 3);
        P2Clip last{QStringLiteral("0003AA"), QStringLiteral("G3")};
        last.topName = QStringLiteral("0001AA");
        last.topId = QStringLiteral("G1");
        last.previousName = QStringLiteral("0002AA");
        last.previousId = QStringLiteral("G2");
        second.p2Clip(last);

        Device secondCard{QDir(second.root())};
        // A card holding just the end of a recording reports no card count until the rest is
        // joined.
        QCOMPARE(secondCard.description().cardCount, 0);
        QCOMPARE(clipFiles(secondCard.structure()).size(), 1);
        Device firstCard{QDir(first.root())};
        // The later card takes in the earlier one, so the order of the clips below has to come
        // from their links and not from the order of joining.
        QVERIFY(secondCard.merge(&firstCard));
        QCOMPARE(secondCard.structure()->typeName(), QStringLiteral("P2SpannedStructure"));
        QCOMPARE(secondCard.description().cardCount, 2);
        // The description still speaks for the card merged into, which is the second of the two.
        QCOMPARE(secondCard.description().cardNumber, 2);
        const QList<QStringList> clips = clipFiles(secondCard.structure());
        QCOMPARE(clips.size(), 1);
        QCOMPARE(clips.first().size(), 9);
        QCOMPARE(clips.first().first(), QStringLiteral("0001AA.MXF"));
        // The first two clips fill positions 0 to 5 with three files each, so position 6 is the
        // video file of the third, from the other card.
        QCOMPARE(clips.first().at(6), QStringLiteral("0003AA.MXF"));

        // The stored form rebuilds the joined cards.
        const StructurePtr rebuilt = DeviceType::structureFromJson(secondCard.structure()->toJson());
        QVERIFY(rebuilt);
        QCOMPARE(rebuilt->typeName(), QStringLiteral("P2SpannedStructure"));
        QCOMPARE(rebuilt->leafStructures().size(), 2);
        QCOMPARE(clipFiles(rebuilt).first().size(), 9);

        QVERIFY(secondCard.unmerge(&firstCard));
        QCOMPARE(secondCard.structure()->typeName(), QStringLiteral("P2Structure"));
        QCOMPARE(secondCard.structure()->rootDirectory().absolutePath(), second.root());
        // The first card is no longer part of the structure, so taking it out a second time
        // reports failure.
        QVERIFY(!secondCard.unmerge(&firstCard));
        // A card is never joined with itself.
        QVERIFY(!firstCard.merge(&firstCard));
    }
};

// Runs with a QCoreApplication, so the tests need no display. The moc file has to be included
// below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestP2Card)
#include "tst_p2card.moc"
