/*
 * Exports a sample clip, images and files to XML and checks the result from two sides. Python's
 * ElementTree counts and lists elements, which pins the layout of the document, and the clip,
 * image and file readers turn the XML back into data. The fixtures share one file between a video
 * and an audio track and put a comment on every file, so that repeated files and nested headers
 * show up in the results. The last test reads handwritten XML in a different layout.
 */
#include "assetio/assetxml.h"
#include "assetio/logentryexport.h"
#include "assetio/thumbnailurl.h"
#include "pythonoracle.h"
#include "support/messagelog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using Kelm::LogEntryData;
using Media::FrameRate;
using Media::Timecode;
using TestSupport::MessageLog;

namespace {

const FrameRate r25(25, 1, false);

// Each file gets the same comment on its own asset. That comment is the probe in imagesAndFiles:
// it comes back only where the export wrote the file's header.
Kelm::FileLocationData fileWith(int id, const QString &path, qint64 size)
{
    Kelm::FileData data;
    data.setFileID(id);
    data.setFilesize(size);
    data.setType(Util::FileType::mov());
    data.asset().setComment("file comment");
    Kelm::FileLocationData file(data);
    file.addLocation(Kelm::LocationData(id, 7, "Space A", QUuid("{11111111-2222-3333-4444-555555555555}"), "user",
                                        path, false, QDateTime(), QVariant()));
    return file;
}

// Three essences use two files: the video and audio track 1 share file 5, and track 2 has file 6.
// The exporter therefore has one file to leave out under "audio". The log entry and the marker
// differ in name, time and color, so a reader that mixed up the two lists would be noticed.
AssetIO::ClipLogData sampleClip()
{
    AssetIO::ClipLogData result;
    Kelm::ClipData &clip = result.clip;
    clip.metadata().setClipName("Interview");
    clip.metadata().setScene("12");
    clip.metadata().setTake("3");
    clip.capture().setProject("Doc");
    clip.capture().setTape("T1");
    clip.asset().setComment("clip comment");
    clip.asset().setCustomValue("topic", "football");
    // 5 GiB is 5368709120 bytes, more than 32 bits can hold. The LL suffix makes the
    // multiplication itself 64 bits wide; with plain int it would overflow before the conversion
    // to qint64.
    const Kelm::FileLocationData shared = fileWith(5, "/media/a/interview.mov", 5LL * 1024 * 1024 * 1024);
    Kelm::VideoEssenceData video;
    video.setFileID(5);
    video.setFile(shared);
    video.setSize(Media::FrameSize(1920, 1080));
    video.setFrameRate(r25);
    video.setVideoCodec("prores");
    video.setTimecodeStart(Timecode(10, 0, 0, 0, r25));
    video.setTimecodeEnd(Timecode(10, 0, 9, 24, r25));
    clip.setVideo({video});
    Kelm::AudioEssenceData inVideoFile(1, 1, 24, 48000, "pcm_s24le");
    inVideoFile.setFileID(5);
    inVideoFile.setFile(shared);
    Kelm::AudioEssenceData ownFile(2, 1, 24, 48000, "pcm_s24le");
    ownFile.setFileID(6);
    ownFile.setFile(fileWith(6, "/media/a/interview_a2.wav", 1000));
    clip.audio() = {inVideoFile, ownFile};
    LogEntryData entry(QImage(), "Goal", Timecode(10, 0, 1, 0, r25), Timecode(10, 0, 2, 0, r25), "entry comment", 4);
    entry.setColor(Qt::green);
    result.logEntries = {entry};
    Kelm::OldCaptureMarker marker(Timecode(10, 0, 5, 12, r25), "marker comment", QColor(Qt::darkMagenta));
    marker.setCustomValue("kind", "cut");
    result.markers = {marker};
    return result;
}

// Maps the stored keys to display names. The export writes the display name, so values read back
// are found under "Topic" and "Kind", not "topic" and "kind".
AssetIO::ExportOptions namedOptions()
{
    AssetIO::ExportOptions options;
    options.clipFieldNames = {{"topic", "Topic"}};
    options.markerFieldNames = {{"kind", "Kind"}};
    return options;
}

// Looks only at the first clip directly under the root, but counts "file" and "status" elements at
// any depth. "size" comes from the first file in document order, which for the sample clip is the
// one under "video". Without a clip, the clip values fall back to empty or 0.
QVariantMap pythonSummary(const QByteArray &xml)
{
    QByteArray out;
    runPythonOracle("import json, sys, xml.etree.ElementTree as ET\n"
                    "root = ET.fromstring(sys.argv[1].encode('utf-8'))\n"
                    "clip = root.find('clip')\n"
                    "res = {'files': len(root.findall('.//file')), 'clipchildren': [c.tag for c in clip] if clip is not None else [],\n"
                    "       'videofiles': len(clip.findall('video/file')) if clip is not None else 0,\n"
                    "       'audiofiles': len(clip.findall('audio/file')) if clip is not None else 0,\n"
                    "       'headers': len(root.findall('.//status')), 'duration': clip.findtext('duration') if clip is not None else '',\n"
                    "       'size': root.findtext('.//file/size'), 'blocks': len(clip.findall('markers')) if clip is not None else 0,\n"
                    "       'nestedstatus': len(root.findall('.//video/file/status'))}\n"
                    "print(json.dumps(res))\n",
                    {QString::fromUtf8(xml)}, &out);
    return QJsonDocument::fromJson(out).object().toVariantMap();
}

} // namespace

class TestAssetXml : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clipTree();
    void optionsSwitchOff();
    void clipRoundTrip();
    void imagesAndFiles();
    void olderDocuments();
};

void TestAssetXml::initTestCase()
{
    // Qt Test calls initTestCase before the other slots, so the URL source is in place for every
    // export here.
    AssetIO::setProxyServerUrlSource([] { return QStringLiteral("http://proxy.example/"); });
}

void TestAssetXml::clipTree()
{
    MessageLog log;
    const QByteArray xml = AssetIO::assetsToXML({sampleClip()}, {}, {}, namedOptions());
    const QVariantMap summary = pythonSummary(xml);
    // Compares the exact order of the children. The two "markers" at the end are separate blocks,
    // one for log entries and one for markers.
    QCOMPARE(summary.value("clipchildren").toStringList(),
             (QStringList{"clipname", "proxy", "status", "comments", "thumbnail", "custom", "scene", "take", "project",
                          "tape", "captured", "timecode_start", "timecode_in", "timecode_out", "timecode_end",
                          "duration", "video", "audio", "markers", "markers"}));
    // The file that holds video and the first audio track is written once, under "video".
    QCOMPARE(summary.value("videofiles").toInt(), 1);
    // Of the two audio tracks only the second adds a file, number 6.
    QCOMPARE(summary.value("audiofiles").toInt(), 1);
    QCOMPARE(summary.value("nestedstatus").toInt(), 0);
    QCOMPARE(summary.value("size").toString(), QString("5368709120"));
    // Ten seconds of frames from 10:00:00:00 to 10:00:09:24, both included.
    QCOMPARE(summary.value("duration").toString(), QString("00:00:10:00:25/1"));
    QCOMPARE(AssetIO::clipDuration(sampleClip().clip), Timecode(0, 0, 10, 0, r25));
}

void TestAssetXml::optionsSwitchOff()
{
    AssetIO::ExportOptions options = namedOptions();
    // Removes file elements everywhere: those under video and audio, that of the image, and the
    // top-level one passed in.
    options.files = false;
    options.assetHeader = false;
    Kelm::ImageEssenceData image;
    image.setSize(Media::FrameSize(640, 480));
    const QVariantMap summary =
        pythonSummary(AssetIO::assetsToXML({sampleClip()}, {image}, {fileWith(9, "/x/y.mov", 1)}, options));
    QCOMPARE(summary.value("files").toInt(), 0);
    QCOMPARE(summary.value("headers").toInt(), 0);
    // Starts again from fresh options so that logEntries is the only switch that differs.
    options = namedOptions();
    options.logEntries = false;
    // Switching off log entries drops both "markers" blocks, the one with the markers too.
    QCOMPARE(pythonSummary(AssetIO::assetsToXML({sampleClip()}, {}, {}, options)).value("blocks").toInt(), 0);
}

void TestAssetXml::clipRoundTrip()
{
    const AssetIO::ClipLogData original = sampleClip();
    // A clip with only a name, placed after a full one, shows that the reader carries no log
    // entries over from the clip before.
    const AssetIO::ClipLogData second = [] {
        AssetIO::ClipLogData c;
        c.clip.metadata().setClipName("Second");
        return c;
    }();
    const QList<AssetIO::ClipLogData> back =
        AssetIO::clipsFromXMLData(AssetIO::assetsToXML({original, second}, {}, {}, namedOptions()));
    QCOMPARE(back.size(), 2);
    const AssetIO::ClipLogData &clip = back.first();
    QCOMPARE(clip.clip.metadata().clipName(), QString("Interview"));
    QCOMPARE(clip.clip.metadata().scene(), QString("12"));
    QCOMPARE(clip.clip.capture().tape(), QString("T1"));
    QCOMPARE(clip.clip.asset().comment(), QString("clip comment"));
    QCOMPARE(clip.clip.asset().custom(), (QVariantMap{{"Topic", "football"}}));
    QCOMPARE(clip.clip.video().size(), 1);
    // Only the file name survives the round trip, not the directory: /media/a/interview.mov comes
    // back as interview.mov.
    QCOMPARE(clip.clip.video().first().file().locations().first().userpath(), QString("interview.mov"));
    // Both blocks come back: the log entries and the markers.
    QCOMPARE(clip.logEntries.size(), 1);
    QCOMPARE(clip.logEntries.first().name(), QString("Goal"));
    QCOMPARE(clip.logEntries.first().inTime(), Timecode(10, 0, 1, 0, r25));
    QCOMPARE(clip.logEntries.first().color(), QColor(Qt::green));
    QCOMPARE(clip.markers.size(), 1);
    QCOMPARE(clip.markers.first().time(), Timecode(10, 0, 5, 12, r25));
    QCOMPARE(clip.markers.first().comment(), QString("marker comment"));
    QCOMPARE(clip.markers.first().color(), QColor(Qt::darkMagenta));
    QCOMPARE(clip.markers.first().custom(), (QVariantMap{{"Kind", "cut"}}));
    QCOMPARE(back.at(1).clip.metadata().clipName(), QString("Second"));
    QVERIFY(back.at(1).logEntries.isEmpty());
}

void TestAssetXml::imagesAndFiles()
{
    Kelm::ImageEssenceData image;
    image.setSize(Media::FrameSize(640, 480));
    image.asset().setComment("image comment");
    image.setFile(fileWith(3, "/pics/a.jpg", 10));
    const QByteArray xml = AssetIO::assetsToXML({sampleClip()}, {image}, {fileWith(9, "/x/y.mov", 1)}, namedOptions());
    MessageLog log;
    const QList<Kelm::AssetData> images = AssetIO::imagesFromXMLData(xml);
    QCOMPARE(images.size(), 1);
    QCOMPARE(images.first().comment(), QString("image comment"));
    // Nested files carry no header, so only the top-level file has a comment.
    const QList<Kelm::AssetData> files = AssetIO::filesFromXMLData(xml);
    // Files 5 and 6 from the clip, file 3 from the image and the top-level file 9, which comes
    // last.
    QCOMPARE(files.size(), 4);
    QStringList comments;
    for (const Kelm::AssetData &file : files)
        comments.append(file.comment());
    QCOMPARE(comments, (QStringList{"", "", "", "file comment"}));
    // Input that does not parse gives an empty list.
    QVERIFY(AssetIO::clipsFromXMLData("not xml").isEmpty());
}

// Here log entries sit in their own "logentries" element, where the export writes a second
// "markers" block, and the reader must accept both. The entry's timecode has no rate, the marker's
// ends in 25/1, and the color is a name.
void TestAssetXml::olderDocuments()
{
    const QByteArray xml = "<kelm version='1'><clip><clipname>Old</clipname><logentries><logentry><in>01:00:00:00</in>"
                           "<name>e</name></logentry></logentries><markers><marker><timecode>01:00:01:00:25/1</timecode>"
                           "<comment>m</comment><color>red</color></marker></markers></clip><clip/></kelm>";
    const QList<AssetIO::ClipLogData> clips = AssetIO::clipsFromXMLData(xml);
    // The empty clip element still counts as a clip.
    QCOMPARE(clips.size(), 2);
    QCOMPARE(clips.first().logEntries.size(), 1);
    QCOMPARE(clips.first().markers.size(), 1);
    QCOMPARE(clips.first().markers.first().color(), QColor(Qt::red));
    // Compares with a default ClipData, so the test holds whatever name a new clip starts with.
    QCOMPARE(clips.at(1).clip.metadata().clipName(), Kelm::ClipData().metadata().clipName());
}

// Creates only a QCoreApplication, so the tests run without a display. QImage and QColor work
// without a GUI application; a fixture that used QPixmap would not.
QTEST_GUILESS_MAIN(TestAssetXml)
#include "tst_assetxml.moc"
