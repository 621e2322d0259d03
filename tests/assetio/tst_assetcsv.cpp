/*
 * Exports clips, images and files to CSV, has Python's csv module parse the text, and compares
 * cells by column index. The fixture helpers build a clip with awkward text and a file in two
 * spaces, and pythonRows turns the export into rows without the comment lines. An independent
 * parser means that a quoting mistake cannot cancel itself out. Since cells are found by position,
 * a new or moved column in the export shifts the indexes below.
 */
#include "assetio/assetcsv.h"
#include "assetio/assetxml.h"
#include "pythonoracle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using Media::FrameRate;
using Media::Timecode;

namespace {

const FrameRate r25(25, 1, false);

Kelm::LocationData locationIn(const QString &space, int fileId)
{
    return Kelm::LocationData(fileId, 1, space, QUuid::createUuid(), "user", "/m/" + space + "/f.mov", false,
                              QDateTime(), QVariant());
}

// The comma, line break and quotes force the export to quote cells. The spaces are added as B,
// then A, so the expected "Space A,Space B" shows sorting and not insertion order. The end is a
// parameter so that a caller can pass an invalid one.
Kelm::ClipData twoSpaceClip(const Timecode &end)
{
    Kelm::ClipData clip;
    clip.metadata().setClipName("Clip, one");
    clip.capture().setTape("T1");
    clip.asset().setComment("multi\nline \"comment\"");
    clip.asset().setCustomValue("topic", QStringList{"a", "b"});
    Kelm::FileData data;
    data.setFileID(4);
    data.setModifiedTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    Kelm::FileLocationData file(data);
    file.addLocation(locationIn("Space B", 4));
    file.addLocation(locationIn("Space A", 4));
    Kelm::VideoEssenceData video;
    video.setFileID(4);
    video.setFile(file);
    video.setSize(Media::FrameSize(1920, 1080));
    video.setFrameRate(r25);
    video.setTimecodeStart(Timecode(10, 0, 0, 0, r25));
    video.setTimecodeEnd(end);
    clip.setVideo({video});
    return clip;
}

// Drops each row whose first cell starts with '#', so a clip name in a test must not start that
// way. The newline='' argument keeps line breaks inside quoted cells as they were written.
QList<QStringList> pythonRows(const QByteArray &csv)
{
    QByteArray out;
    runPythonOracle("import csv, io, json, sys\n"
                    "text = sys.argv[1]\n"
                    "rows = [r for r in csv.reader(io.StringIO(text, newline='')) if not (r and r[0].startswith('#'))]\n"
                    "print(json.dumps(rows))\n",
                    {QString::fromUtf8(csv)}, &out);
    QList<QStringList> rows;
    for (const QVariant &row : QJsonDocument::fromJson(out).array().toVariantList())
        rows.append(row.toStringList());
    return rows;
}

} // namespace

class TestAssetCsv : public QObject
{
    Q_OBJECT

private slots:
    void readByPython();
    void emptyLists();
    void durationAgreesWithXml();
};

void TestAssetCsv::readByPython()
{
    AssetIO::ExportOptions options;
    options.clipFieldNames = {{"topic", "Topic"}};
    options.frameRates = false;
    Kelm::ImageEssenceData image;
    image.setSize(Media::FrameSize(640, 480));
    Kelm::FileData data;
    data.setFileID(8);
    data.setType(Util::FileType::mov());
    Kelm::FileLocationData file(data);
    file.addLocation(locationIn("Space A", 8));
    const QList<QStringList> rows =
        pythonRows(AssetIO::clipsToCSV({{twoSpaceClip(Timecode(10, 0, 9, 24, r25)), {}, {}}}, {image}, {file}, options));
    // The header row, then one row each for the clip, the image and the file. QCOMPARE leaves the
    // method on a mismatch, so the at() calls below never run on too few rows.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(0).size(), 25);
    QCOMPARE(rows.at(0).last(), QString("Topic"));
    const QStringList clip = rows.at(1);
    QCOMPARE(clip.at(0), QString("Clip, one"));
    QCOMPARE(clip.at(2), QString("T1"));
    QCOMPARE(clip.at(6), QString("2026-01-02T03:04:05Z"));
    QCOMPARE(clip.at(7), QString("Space A,Space B"));
    QCOMPARE(clip.at(11), QString("1920"));
    QCOMPARE(clip.at(14), QString("25/1"));
    QCOMPARE(clip.at(18), QString("10:00:00:00"));
    QCOMPARE(clip.at(19), QString("10:00:09:24"));
    // The end frame counts: 9 * 25 + 24 = 249 frames after the start, plus one, is 250 frames or
    // ten seconds.
    QCOMPARE(clip.at(20), QString("00:00:10:00"));
    QCOMPARE(clip.at(23), QString("multi\nline \"comment\""));
    QCOMPARE(clip.at(24), QString("a,b"));
    QCOMPARE(rows.at(2).at(11), QString("640"));
    QCOMPARE(rows.at(2).at(12), QString("480"));
    const QStringList fileRow = rows.at(3);
    QCOMPARE(fileRow.at(7), QString("Space A"));
    for (int column : {1, 2, 3, 4, 10, 13, 15, 18, 19, 20, 21, 22})
        QCOMPARE(fileRow.at(column), QString());
    // Number columns, such as width and height at 11 and 12, hold 0 for a plain file, while the
    // text and timecode columns above stay empty.
    for (int column : {11, 12, 16, 17})
        QCOMPARE(fileRow.at(column), QString("0"));
}

void TestAssetCsv::emptyLists()
{
    AssetIO::ExportOptions options;
    const QByteArray csv = AssetIO::clipsToCSV({}, {}, {}, options);
    QVERIFY(csv.startsWith("# \n# KELM Export of Assets\n"));
    // With no assets the column header row still remains.
    QCOMPARE(pythonRows(csv).size(), 1);
    options.logEntries = false;
    options.comments = false;
    QCOMPARE(pythonRows(AssetIO::clipsToCSV({}, {}, {}, options)).size(), 1);
}

void TestAssetCsv::durationAgreesWithXml()
{
    // One clip, one duration, whichever file a user opens.
    AssetIO::ExportOptions options;
    const AssetIO::ClipLogData clip{twoSpaceClip(Timecode(10, 0, 9, 24, r25)), {}, {}};
    const QList<QStringList> rows = pythonRows(AssetIO::clipsToCSV({clip}, {}, {}, options));
    // frameRates keeps its default here, so the cell carries the rate and the expected text needs
    // FormatWithRate.
    QCOMPARE(rows.at(1).at(20), AssetIO::clipDuration(clip.clip).toString(Timecode::FormatWithRate));
    // A default Timecode is invalid, which must give empty end and duration cells, not zeros.
    const AssetIO::ClipLogData invalidEnd{twoSpaceClip(Timecode()), {}, {}};
    const QList<QStringList> noEnd = pythonRows(AssetIO::clipsToCSV({invalidEnd}, {}, {}, options));
    QCOMPARE(noEnd.at(1).at(19), QString());
    QCOMPARE(noEnd.at(1).at(20), QString());
}

QTEST_GUILESS_MAIN(TestAssetCsv)
#include "tst_assetcsv.moc"
