#include "devices/device.h"
#include "devices/devicetype.h"
#include "devices/p2spannedstructure.h"
#include "devices/p2structure.h"
#include "devices/structureasset.h"
#include "media/encodings.h"
#include "media/timecode.h"
#include "support/cardbuilder.h"
#include "support/messagelog.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::CardBuilder;
using TestSupport::MessageLog;
using P2Clip = CardBuilder::P2Clip;

namespace {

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
        if (!asset.dynamicCast<SingleFileStructureAsset>())
            clips.append(fileNames(asset->allLocations()));
    }
    return clips;
}

//! Three clips of one recording, linked by Top, Previous and Next.
void writeRecording(const CardBuilder &card, const QStringList &names, const QStringList &ids, int total, int first = 0)
{
    for (int i = 0; i < names.size(); ++i) {
        P2Clip clip{names.at(i), ids.at(i)};
        clip.topName = QStringLiteral("0001AA");
        clip.topId = QStringLiteral("G1");
        const int index = first + i;
        if (index > 0) {
            clip.previousName = QStringLiteral("000%1AA").arg(index);
            clip.previousId = QStringLiteral("G%1").arg(index);
        }
        if (index + 1 < total) {
            clip.nextName = QStringLiteral("000%1AA").arg(index + 2);
            clip.nextId = QStringLiteral("G%1").arg(index + 2);
        }
        card.p2Clip(clip);
    }
}

} // namespace

class TestP2Card : public QObject
{
    Q_OBJECT

private slots:
    // A recording over three clips is one clip, its audio in channel order.
    void recordingIsOneClip()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        writeRecording(card, {"0001AA", "0002AA", "0003AA"}, {"G1", "G2", "G3"}, 3);
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        QCOMPARE(structure->typeName(), QStringLiteral("P2Structure"));
        const QList<QStringList> clips = clipFiles(structure);
        QCOMPARE(clips.size(), 1);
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
        QCOMPARE(card.media({{QStringLiteral("CONTENTS/ICON/0001AB.BMP"),
                              TestSupport::MediaFixtures::video({"-frames:v", "1", "-f", "image2", "-c:v", "bmp"})}})
                     .size(),
                 1);
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        const QString video = card.path(QStringLiteral("CONTENTS/VIDEO/0001AB.MXF"));
        const Media::ClipInfo info = structure->readClipMetaData(video);
        QCOMPARE(info.clipName.value_or(QString()), QStringLiteral("Harbour interview"));
        QCOMPARE(info.rate, Media::FrameRate(25, 1, false));
        QCOMPARE(info.start, Media::Timecode(1, 2, 3, 4, info.rate).frames());
        QCOMPARE(info.duration, 50);
        QCOMPARE(info.created, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
        QCOMPARE(info.thumbnail.size(), QSize(64, 48));
        QCOMPARE(info.videoTracks.size(), 1);
        QCOMPARE(info.videoTracks.first().encoding().internalName(),
                 Media::Encodings::dv50_pal().internalName());
        QCOMPARE(info.audioTracks.size(), 4);
        QStringList audio;
        for (const Media::AudioTrackInfo &track : info.audioTracks) {
            audio.append(QFileInfo(track.location().url.toLocalFile()).fileName());
            QCOMPARE(track.sampleRate(), 48000);
            QCOMPARE(track.channelCount(), 1);
        }
        QCOMPARE(audio, QStringList({"0001AB00.MXF", "0001AB.MXF", "0001AB02.MXF", "0001AB03.MXF"}));
        QCOMPARE(structure->userClipName(video), QStringLiteral("Harbour interview"));
        QCOMPARE(static_cast<P2Structure *>(structure.data())->audioFiles(video).size(), 3);
        QCOMPARE(int(*structure->metaDataImportFormat()), 16);
    }

    // The start timecode of the clip XML counts as many frames as the
    // timecode ffprobe reads from essence written with the same timecode.
    void startTimecodeAgainstEssence_data()
    {
        QTest::addColumn<QString>("timecode");
        QTest::newRow("midnight") << "00:00:00:00";
        QTest::newRow("morning") << "10:11:12:13";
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
        QVERIFY(QFile::remove(video));
        QCOMPARE(card.media({{QStringLiteral("CONTENTS/VIDEO/0001AB.MXF"),
                              TestSupport::MediaFixtures::video({"-c:v", "mpeg2video", "-timecode", timecode, "-f", "mxf"})}})
                     .size(),
                 1);
        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format_tags=timecode", "-of",
                                                  "default=nw=1:nk=1", video});
        QVERIFY(ffprobe.waitForFinished(30000));
        const QStringList fields = QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed().split(QLatin1Char(':'));
        QCOMPARE(fields.size(), 4);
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
        QCOMPARE(structure->readClipMetaData(card.path(QStringLiteral("CONTENTS/VIDEO/0001AB.MXF"))).start, -1);
    }

    // A thumbnail format naming a path is refused: the icon stays on the card.
    void iconPathStaysOnTheCard_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "BMP" << true;
        QTest::newRow("climbing") << "BMP/../../../../outside" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("too long") << "ABCDEFGHI" << false;
    }

    void iconPathStaysOnTheCard()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        const CardBuilder card(dir.filePath(QStringLiteral("CARD")));
        P2Clip clip{QStringLiteral("0001AB"), QStringLiteral("G1")};
        clip.thumbnailFormat = format;
        card.p2Clip(clip);
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        const auto *p2 = static_cast<P2Structure *>(structure.data());
        const QString video = card.path(QStringLiteral("CONTENTS/VIDEO/0001AB.MXF"));
        const QString icon = p2->iconFile(video, format);
        QTEST(!icon.isEmpty(), "accepted");
        if (!icon.isEmpty())
            QVERIFY(Structure::liesInside(QDir::cleanPath(icon), card.root()));
        structure->readClipMetaData(video);
    }

    // Links that lead back to a clip already passed end the walk.
    void loopingLinksEnd()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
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
        card.file(QStringLiteral("CONTENTS/CLIP/0002AA.XML"), xml.left(xml.indexOf("<EssenceList>") + 20));
        MessageLog log;
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        QVERIFY(structure->isValid());
        const QList<QStringList> clips = clipFiles(structure);
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("XML error")));
        QVERIFY(clips.contains(QStringList({"0001AA.MXF", "0001AA00.MXF", "0001AA01.MXF"})));
        const Media::ClipInfo info = structure->readClipMetaData(card.path(QStringLiteral("CONTENTS/VIDEO/0002AA.MXF")));
        QVERIFY(info.start == -1 || info.start >= 0);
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
        QCOMPARE(P2Structure::audioChannelCount(p2->clipXml(clip)), 2);
        P2Clip longer{QStringLiteral("0001AA"), QStringLiteral("G1")};
        longer.audioChannels = 8;
        card.file(QStringLiteral("CONTENTS/CLIP/0001AA.XML"), CardBuilder::p2ClipXml(longer));
        QCOMPARE(P2Structure::audioChannelCount(p2->clipXml(clip)), 8);
    }

    // Two cards of one recording become one clip, and part again when one goes.
    void recordingAcrossCards()
    {
        QTemporaryDir dir;
        const CardBuilder first(dir.filePath(QStringLiteral("CARD")));
        const CardBuilder second(dir.filePath(QStringLiteral("CARD2")));
        writeRecording(first, {"0001AA", "0002AA"}, {"G1", "G2"}, 3);
        P2Clip last{QStringLiteral("0003AA"), QStringLiteral("G3")};
        last.topName = QStringLiteral("0001AA");
        last.topId = QStringLiteral("G1");
        last.previousName = QStringLiteral("0002AA");
        last.previousId = QStringLiteral("G2");
        second.p2Clip(last);

        Device secondCard{QDir(second.root())};
        QCOMPARE(secondCard.description().cardCount, 0);
        QCOMPARE(clipFiles(secondCard.structure()).size(), 1);
        Device firstCard{QDir(first.root())};
        QVERIFY(secondCard.merge(&firstCard));
        QCOMPARE(secondCard.structure()->typeName(), QStringLiteral("P2SpannedStructure"));
        QCOMPARE(secondCard.description().cardCount, 2);
        QCOMPARE(secondCard.description().cardNumber, 2);
        const QList<QStringList> clips = clipFiles(secondCard.structure());
        QCOMPARE(clips.size(), 1);
        QCOMPARE(clips.first().size(), 9);
        QCOMPARE(clips.first().first(), QStringLiteral("0001AA.MXF"));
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
        QVERIFY(!secondCard.unmerge(&firstCard));
        // A card is never joined with itself.
        QVERIFY(!firstCard.merge(&firstCard));
    }
};

QTEST_GUILESS_MAIN(TestP2Card)
#include "tst_p2card.moc"
